import { useCallback, useEffect, useRef, useState } from 'react';
import { getGameStatus } from '../api/commands';
import { setGameRunning } from '../music/backgroundMusic';
import type { GameStatus } from '../types';

export const STATUS_POLL_MS = 3_000;
export const STATUS_POLL_RUNNING_MS = 8_000;

const INITIAL_STATUS: GameStatus = { installed: false, running: false, version: 'checking...', install_path: '' };

// Polls get_game_status: at once, then every 3 s, or every 8 s while the game runs.
export function useGameStatus() {
  const [status, setStatus] = useState<GameStatus>(INITIAL_STATUS);
  const [error, setError] = useState<string | null>(null);
  const alive = useRef(true);

  const refresh = useCallback(async () => {
    try {
      const reply = await getGameStatus();
      if (!alive.current) {
        setGameRunning(reply.running);
        return;
      }
      setStatus(reply);
      setGameRunning(reply.running);
      setError(null);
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
    const timer = setInterval(() => void refresh(), status.running ? STATUS_POLL_RUNNING_MS : STATUS_POLL_MS);
    return () => clearInterval(timer);
  }, [status.running, refresh]);

  return { status, error, refresh };
}
