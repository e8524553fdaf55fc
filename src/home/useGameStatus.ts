import { useCallback, useEffect, useRef, useState } from 'react';
import type { GameStatus } from '../types';
import { pollGameStatus, useGameWork } from '../gameWork/downloadTracker';

export const STATUS_POLL_MS = 3_000;
export const STATUS_POLL_RUNNING_MS = 8_000;

const INITIAL_STATUS: GameStatus = {
  installed: false,
  running: false,
  version: 'checking...',
  install_path: '',
};

// Polls get_game_status: at once, then every 3 s, or every 8 s while the game runs. The status is
// the page's last known one (kept by the game-work store), so a view built anew shows it at once.
export function useGameStatus() {
  const status = useGameWork().status ?? INITIAL_STATUS;
  const [error, setError] = useState<string | null>(null);
  const alive = useRef(true);

  const refresh = useCallback(async () => {
    try {
      await pollGameStatus();
      if (alive.current) setError(null);
    } catch (e) {
      if (alive.current) setError(typeof e === 'string' ? e : String(e));
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // Restarted whenever running changes: one poll at once, then the timer with the new period.
  useEffect(() => {
    void refresh();
    const timer = setInterval(
      () => void refresh(),
      status.running ? STATUS_POLL_RUNNING_MS : STATUS_POLL_MS,
    );
    return () => clearInterval(timer);
  }, [status.running, refresh]);

  return { status, error, refresh };
}
