import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useToast } from './toastContext';
import { ToastProvider } from './ToastProvider';

let api: ReturnType<typeof useToast>;
function Grab() {
  api = useToast();
  return null;
}

const shown = () => screen.queryAllByRole('status').map((t) => t.textContent);
// Lets the animation library finish an exit (its frames run on the faked clock too).
const settle = () => act(() => vi.advanceTimersByTimeAsync(50));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('toasts', () => {
  it('keeps at most three, newest last, each for 4,000 ms unless clicked', async () => {
    render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
    act(() => api.addToast('one', 'info'));
    await act(() => vi.advanceTimersByTimeAsync(1000));
    act(() => {
      api.addToast('two', 'success');
      api.addToast('three', 'warning');
      api.addToast('four', 'error');
    });
    await settle();
    expect(shown()).toEqual(['two', 'three', 'four']);

    fireEvent.click(screen.getByText('three'));
    await settle();
    expect(shown()).toEqual(['two', 'four']);

    // raised at 1,000 ms; now at 1,100 ms
    await act(() => vi.advanceTimersByTimeAsync(3800));
    expect(shown()).toEqual(['two', 'four']);
    await act(() => vi.advanceTimersByTimeAsync(100));
    await settle();
    expect(shown()).toEqual([]);
  });

  it('honours a given duration and marks the severity', async () => {
    render(
      <ToastProvider>
        <Grab />
      </ToastProvider>,
    );
    act(() => api.addToast('quick', 'error', 500));
    expect(screen.getByRole('status').getAttribute('data-severity')).toBe('error');
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(shown()).toEqual(['quick']);
    await act(() => vi.advanceTimersByTimeAsync(100));
    await settle();
    expect(shown()).toEqual([]);
  });

  it('refuses use outside a provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => renderHook(() => useToast())).toThrow(
      'useToast must be used within a <ToastProvider>',
    );
  });
});
