import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { deferred } from '../../test/fakeBridge';
import { useCommand } from './useCommand';

// A command whose calls the test answers one by one.
function answeredByHand() {
  const replies: ReturnType<typeof deferred<string>>[] = [];
  const command = vi.fn((_arg: string) => {
    const reply = deferred<string>();
    replies.push(reply);
    return reply.promise;
  });
  return { command, replies };
}

describe('useCommand', () => {
  it('calls with the mount arguments and holds the reply, then the failure of a reload', async () => {
    const { command, replies } = answeredByHand();
    const { result } = renderHook(() => useCommand(command, ['first']));
    expect(result.current.pending).toBe(true);
    expect(command).toHaveBeenCalledWith('first');

    await act(async () => replies[0].resolve('one'));
    expect(result.current).toMatchObject({ data: 'one', failed: false, pending: false });

    let outcome: unknown;
    await act(async () => {
      const reload = result.current.reload();
      expect(command).toHaveBeenLastCalledWith('first');
      replies[1].reject('offline');
      outcome = await reload;
    });
    expect(outcome).toEqual({ ok: false, error: 'offline', current: true });
    expect(result.current).toMatchObject({ data: 'one', error: 'offline', failed: true });
  });

  it('lets only the newest call count', async () => {
    const { command, replies } = answeredByHand();
    const { result } = renderHook(() => useCommand(command));
    let older: Promise<unknown> = Promise.resolve();
    let newer: Promise<unknown> = Promise.resolve();
    act(() => {
      older = result.current.run('a');
      newer = result.current.run('b');
    });
    await act(async () => replies[1].resolve('from b'));
    await act(async () => replies[0].resolve('from a'));
    expect(await older).toEqual({ ok: true, data: 'from a', current: false });
    expect(await newer).toEqual({ ok: true, data: 'from b', current: true });
    expect(result.current).toMatchObject({ data: 'from b', pending: false });
  });

  it('drops an answer that comes after the view is gone', async () => {
    const { command, replies } = answeredByHand();
    const seen: unknown[] = [];
    const { result, unmount } = renderHook(() => {
      const call = useCommand(command, ['x']);
      seen.push(call.data);
      return call;
    });
    const late = result.current.run('y');
    unmount();
    const renders = seen.length;
    await act(async () => {
      replies[0].resolve('early');
      replies[1].resolve('late');
    });
    expect(await late).toEqual({ ok: true, data: 'late', current: false });
    expect(seen).toHaveLength(renders);
  });
});
