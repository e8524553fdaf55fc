import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../../test/fakeBridge';
import { usePolling } from './usePolling';

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe('usePolling', () => {
  it('polls at once and on each period, and stops when unmounted', async () => {
    const poll = vi.fn(() => Promise.resolve());
    const { unmount } = renderHook(() => usePolling(poll, 1_000));
    expect(poll).toHaveBeenCalledTimes(1);
    await advance(3_000);
    expect(poll).toHaveBeenCalledTimes(4);

    unmount();
    await advance(5_000);
    expect(poll).toHaveBeenCalledTimes(4);
  });

  it('skips the periods while a poll has not answered, and starts anew with a new interval', async () => {
    const replies: ReturnType<typeof deferred<void>>[] = [];
    const poll = vi.fn(() => {
      const reply = deferred<void>();
      replies.push(reply);
      return reply.promise;
    });
    const { rerender } = renderHook(({ ms }) => usePolling(poll, ms), {
      initialProps: { ms: 1_000 },
    });
    await advance(3_500);
    expect(poll).toHaveBeenCalledTimes(1);
    await act(async () => replies[0].reject('timeout'));
    await advance(500);
    expect(poll).toHaveBeenCalledTimes(2);

    rerender({ ms: 4_000 });
    expect(poll).toHaveBeenCalledTimes(3);
    await advance(3_999);
    expect(poll).toHaveBeenCalledTimes(3);
  });

  it('with overlap polls on time while earlier polls have not answered', async () => {
    const poll = vi.fn(() => new Promise<void>(() => {}));
    renderHook(() => usePolling(poll, 1_000, { overlap: true }));
    await advance(3_000);
    expect(poll).toHaveBeenCalledTimes(4);
  });
});
