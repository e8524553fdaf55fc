import { useCallback, useState } from 'react';
import type { GameStatus } from '../../shared/types';
import { pollGameStatus, useGameWork } from '../../stores/gameWork/downloadTracker';
import { usePolling } from '../../shared/hooks/usePolling';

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
// Polls do not wait for each other; each reply, as it arrives, sets or clears the failure text (a
// reply after the unmount changes nothing: the view's state is gone).
export function useGameStatus() {
  const status = useGameWork().status ?? INITIAL_STATUS;
  const [error, setError] = useState<string | null>(null);
  const refresh = useCallback(async () => {
    try {
      await pollGameStatus();
      setError(null);
    } catch (e) {
      setError(typeof e === 'string' ? e : String(e));
    }
  }, []);
  // Restarted whenever running changes: one poll at once, then the timer with the new period.
  usePolling(refresh, status.running ? STATUS_POLL_RUNNING_MS : STATUS_POLL_MS, { overlap: true });
  return { status, error, refresh };
}
