import { useCallback, useEffect, useRef, useState } from 'react';

// How one call ended, for a caller that goes on after it.
export type Settled<T> = { ok: true; data: T } | { ok: false; error: unknown };

export interface CommandCall<A extends unknown[], T> {
  // The last call's reply; kept while a newer call runs and when it fails.
  data: T | undefined;
  // The last call's failure, cleared by a success.
  error: unknown;
  failed: boolean;
  pending: boolean;
  // Calls the command. Answers how it ended, or null when the answer no longer counts: the view
  // is gone or a newer call was made meanwhile. Never rejects.
  run: (...args: A) => Promise<Settled<T> | null>;
  // Calls the command again with the last call's arguments (those given at mount at first).
  reload: () => Promise<Settled<T> | null>;
}

interface Held<T> {
  data: T | undefined;
  error: unknown;
  failed: boolean;
  pending: boolean;
}

// One command of a view: calls it, holds what it answered, and lets only the newest call of a
// mounted view change anything. `mountArgs`, when given, calls the command with them each time the
// view mounts. The latest `command` is used, so it may be written inline.
export function useCommand<A extends unknown[], T>(
  command: (...args: A) => Promise<T>,
  mountArgs?: A,
): CommandCall<A, T> {
  const [held, setHeld] = useState<Held<T>>({
    data: undefined,
    error: undefined,
    failed: false,
    pending: mountArgs !== undefined,
  });
  const latest = useRef(command);
  latest.current = command;
  const lastArgs = useRef(mountArgs);
  const calls = useRef(0);
  const mounted = useRef(false);

  const run = useCallback(async (...args: A): Promise<Settled<T> | null> => {
    const call = ++calls.current;
    lastArgs.current = args;
    const counts = () => mounted.current && call === calls.current;
    setHeld((h) => (h.pending ? h : { ...h, pending: true }));
    let settled: Settled<T>;
    try {
      settled = { ok: true, data: await latest.current(...args) };
    } catch (error) {
      settled = { ok: false, error };
    }
    if (!counts()) return null;
    setHeld((h) =>
      settled.ok
        ? { data: settled.data, error: undefined, failed: false, pending: false }
        : { data: h.data, error: settled.error, failed: true, pending: false },
    );
    return settled;
  }, []);

  const reload = useCallback(() => run(...((lastArgs.current ?? []) as A)), [run]);

  const startArgs = useRef(mountArgs);
  useEffect(() => {
    mounted.current = true;
    if (startArgs.current !== undefined) void run(...startArgs.current);
    return () => {
      mounted.current = false;
    };
  }, [run]);

  return { ...held, run, reload };
}
