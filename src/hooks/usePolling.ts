import { useEffect, useRef } from 'react';

export interface PollingOptions {
  // False stops the polling; true again starts it anew.
  enabled?: boolean;
  // Skips the polls that fall while the page is hidden (the window is minimised or covered).
  pauseWhileHidden?: boolean;
  // Polls on time even while the previous poll has not answered.
  overlap?: boolean;
}

// Calls `poll` at once and then every `intervalMs` while the view is mounted and polling is
// enabled; a new interval starts anew, with a call at once. A poll that falls while the previous
// one has not answered is skipped, so calls never overlap, unless `overlap` is set. The latest `poll` is used, so it may be
// written inline; its failures are its own to handle.
export function usePolling(
  poll: () => Promise<unknown>,
  intervalMs: number,
  { enabled = true, pauseWhileHidden = false, overlap = false }: PollingOptions = {},
): void {
  const latest = useRef(poll);
  latest.current = poll;

  useEffect(() => {
    if (!enabled) return;
    let busy = false;
    const tick = () => {
      if ((busy && !overlap) || (pauseWhileHidden && document.visibilityState === 'hidden')) return;
      busy = true;
      latest.current().then(
        () => void (busy = false),
        () => void (busy = false),
      );
    };
    tick();
    const timer = setInterval(tick, intervalMs);
    return () => clearInterval(timer);
  }, [enabled, intervalMs, pauseWhileHidden, overlap]);
}
