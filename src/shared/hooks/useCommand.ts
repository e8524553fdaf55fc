import { useCallback, useEffect, useRef, useState } from 'react';

// How one call ended, for a caller that goes on after it. `current`: the answer still counts for
// the view (it is mounted and made no newer call); work of the page goes on either way, the view's
// own follow-ups only when it is true.
export type Outcome<T> = ({ ok: true; data: T } | { ok: false; error: unknown }) & {
  current: boolean;
};

export interface CommandCall<A extends unknown[], T> {
  // The last call's reply; kept while a newer call runs and when it fails.
  data: T | undefined;
  // The last call's failure, cleared by a success.
  error: unknown;
  failed: boolean;
  pending: boolean;
  // Calls the command and answers how it ended; never rejects. Only a current answer changes the
  // held reply, failure and pending.
  run: (...args: A) => Promise<Outcome<T>>;
  // Calls the command again with the last call's arguments (those given at mount at first).
  reload: () => Promise<Outcome<T>>;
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

  const run = useCallback(async (...args: A): Promise<Outcome<T>> => {
    const call = ++calls.current;
    lastArgs.current = args;
    setHeld((h) => (h.pending ? h : { ...h, pending: true }));
    let data: T;
    try {
      data = await latest.current(...args);
    } catch (error) {
      const current = mounted.current && call === calls.current;
      if (current) setHeld((h) => ({ data: h.data, error, failed: true, pending: false }));
      return { ok: false, error, current };
    }
    const current = mounted.current && call === calls.current;
    if (current) setHeld({ data, error: undefined, failed: false, pending: false });
    return { ok: true, data, current };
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
