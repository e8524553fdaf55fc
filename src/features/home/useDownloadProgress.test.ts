import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge } from '../../test/fakeBridge';
import { useDownloadProgress } from './useDownloadProgress';

const MB = 1024 * 1024;
const reading = (downloaded: number, total = 100 * MB) => ({
  downloaded_bytes: downloaded,
  total_bytes: total,
  files_done: 1,
  files_total: 4,
  percent: (downloaded / total) * 100,
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('useDownloadProgress', () => {
  it('smooths the speed and computes the ETA from the instantaneous speed', async () => {
    const readings = [reading(5 * MB), reading(10 * MB), reading(10 * MB)];
    const bridge = installFakeBridge({ get_download_progress: () => readings.shift() });
    const { result, rerender } = renderHook(({ active }) => useDownloadProgress(active), {
      initialProps: { active: false },
    });
    expect(result.current.speedText).toBe('0 B/s');
    rerender({ active: true });
    await act(() => vi.advanceTimersByTimeAsync(499));
    expect(bridge.calls).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    // 5 MB in 0.5 s: 10 MB/s instantaneous, smoothed 7 MB/s; 95 MB left at 10 MB/s
    expect(result.current.speedText).toBe('7 MB/s');
    expect(result.current.eta).toBe('10s');
    expect(result.current.downloadedText).toBe('5 MB');
    expect(result.current.totalText).toBe('100 MB');
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(result.current.speedText).toBe('9.1 MB/s');
    expect(result.current.eta).toBe('9s');
    // no progress: speed falls, the ETA keeps its value
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(result.current.speedText).toBe('2.7 MB/s');
    expect(result.current.eta).toBe('9s');

    rerender({ active: false });
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(bridge.calls).toHaveLength(3);
  });

  it('shows no negative speed or time when the counters move backwards or run past the total', async () => {
    const readings = [reading(50 * MB), reading(1 * MB), reading(120 * MB)];
    installFakeBridge({ get_download_progress: () => readings.shift() });
    const { result } = renderHook(() => useDownloadProgress(true));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(result.current.speed).toBeLessThan(0);
    expect(result.current.speedText).toBe('0 B/s');
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(result.current.eta).toBe('0s');
  });
});
