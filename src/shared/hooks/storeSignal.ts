import { useSyncExternalStore } from 'react';

// The change signal of a page-wide store kept in module state: the store calls `changed` after
// each change, and views read a snapshot of it through `useSnapshot`.
export interface StoreSignal {
  changed: () => void;
  useSnapshot: <T>(snapshot: () => T) => T;
}

export function storeSignal(): StoreSignal {
  const listeners = new Set<() => void>();
  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => void listeners.delete(listener);
  };
  return {
    changed: () => {
      for (const listener of listeners) listener();
    },
    useSnapshot: (snapshot) => useSyncExternalStore(subscribe, snapshot),
  };
}
