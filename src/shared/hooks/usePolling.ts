import { useEffect, useRef } from 'react';

export interface PollingOptions {
  // Polls on time even while the previous poll has not answered.
  overlap?: boolean;
}

// Calls `poll` at once and then every `intervalMs` while the view is mounted; a new interval starts
// anew, with a call at once. A poll that falls while the previous one has not answered is skipped,
// so calls never overlap, unless `overlap` is set. The latest `poll` is used, so it may be written
// inline; its failures are its own to handle.
export function usePolling(
  poll: () => Promise<unknown>,
  intervalMs: number,
  { overlap = false }: PollingOptions = {},
): void {
  const latest = useRef(poll);
  latest.current = poll;

  useEffect(() => {
    let busy = false;
    const tick = () => {
      if (busy && !overlap) return;
      busy = true;
      latest.current().then(
        () => void (busy = false),
        () => void (busy = false),
      );
    };
    tick();
    const timer = setInterval(tick, intervalMs);
    return () => clearInterval(timer);
  }, [intervalMs, overlap]);
}
