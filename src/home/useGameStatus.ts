import type { GameStatus } from '../types';
import { pollGameStatus, useGameWork } from '../gameWork/downloadTracker';
import { useCommand } from '../hooks/useCommand';
import { usePolling } from '../hooks/usePolling';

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
  const poll = useCommand(pollGameStatus);
  const error = poll.failed
    ? typeof poll.error === 'string'
      ? poll.error
      : String(poll.error)
    : null;
  // Restarted whenever running changes: one poll at once, then the timer with the new period.
  usePolling(poll.run, status.running ? STATUS_POLL_RUNNING_MS : STATUS_POLL_MS);
  return { status, error, refresh: poll.run };
}
