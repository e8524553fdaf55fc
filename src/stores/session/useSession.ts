import { useCallback, useEffect, useRef, useState } from 'react';
import { authGetSession } from '../../shared/api/commands';
import { useCommand } from '../../shared/hooks/useCommand';
import type { Session } from '../../shared/types';
import { clearRefreshToken, loadRefreshToken, saveRefreshToken } from './refreshTokenStorage';
import { MAX_REFRESH_ATTEMPTS, renewalDelayMs, retryWaitMs } from './renewalSchedule';

export interface SessionState {
  session: Session | null;
  loading: boolean;
  isAuthenticated: boolean;
  handleLogin: (session: Session) => Promise<void>;
  handleLogout: () => Promise<void>;
}

// Keeps the signed-in session: restores it at start, renews it before it expires, retries failed
// renewals with doubling waits and ends it after the tenth failure in a row.
export function useSession(): SessionState {
  const [session, setSession] = useState<Session | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const attempts = useRef(0);
  // Bumped whenever the session chain ends or restarts; a renewal reply from an older chain is dropped.
  const generation = useRef(0);

  const cancelTimer = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);

  const startTimer = useCallback(
    (delay: number, run: () => void) => {
      cancelTimer();
      timer.current = setTimeout(() => {
        timer.current = null;
        run();
      }, delay);
    },
    [cancelTimer],
  );

  const renew = useCallback(
    async (current: Session, gen: number): Promise<void> => {
      let reply: Session;
      try {
        reply = await authGetSession(current.refresh_token);
      } catch {
        if (gen !== generation.current) return;
        attempts.current += 1;
        if (attempts.current >= MAX_REFRESH_ATTEMPTS) {
          console.error('Auth refresh failed after max retries, logging out.');
          generation.current += 1;
          cancelTimer();
          setSession(null);
          await clearRefreshToken();
          return;
        }
        const wait = retryWaitMs(attempts.current);
        console.warn(
          `Auth refresh failed, retrying in ${wait}ms (attempt ${attempts.current}/${MAX_REFRESH_ATTEMPTS})`,
        );
        startTimer(wait, () => void renew(current, gen));
        return;
      }
      if (gen !== generation.current) return;
      const next = reply.email ? reply : { ...reply, email: current.email };
      attempts.current = 0;
      setSession(next);
      await saveRefreshToken(next.refresh_token);
      if (gen !== generation.current) return;
      startTimer(renewalDelayMs(next.expires_at), () => void renew(next, gen));
    },
    [cancelTimer, startTimer],
  );

  const scheduleRenewal = useCallback(
    (s: Session) => {
      cancelTimer();
      attempts.current = 0;
      const gen = generation.current;
      startTimer(renewalDelayMs(s.expires_at), () => void renew(s, gen));
    },
    [cancelTimer, renew, startTimer],
  );

  // The unmount ends the session chain, the restore with it.
  useEffect(
    () => () => {
      generation.current += 1;
      cancelTimer();
    },
    [cancelTimer],
  );

  // The restore at start, each time the hook mounts; loading until it has ended. Each step goes on
  // only while no sign-in, sign-out or unmount has moved the chain on.
  const restore = useCommand(async () => {
    const gen = generation.current;
    const token = await loadRefreshToken();
    if (!token || gen !== generation.current) return;
    try {
      const restored = await authGetSession(token);
      if (gen !== generation.current) return;
      setSession(restored);
      await saveRefreshToken(restored.refresh_token);
      if (gen !== generation.current) return;
      scheduleRenewal(restored);
    } catch {
      if (gen !== generation.current) return;
      await clearRefreshToken();
    }
  }, []);
  const loading = restore.pending;

  const handleLogin = useCallback(
    async (s: Session) => {
      generation.current += 1;
      setSession(s);
      await saveRefreshToken(s.refresh_token);
      scheduleRenewal(s);
    },
    [scheduleRenewal],
  );

  const handleLogout = useCallback(async () => {
    generation.current += 1;
    cancelTimer();
    setSession(null);
    await clearRefreshToken();
  }, [cancelTimer]);

  return { session, loading, isAuthenticated: session !== null, handleLogin, handleLogout };
}
