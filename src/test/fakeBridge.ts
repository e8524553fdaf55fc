import type { LauncherBridge } from '../shared/shell-api/bridge';

export type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  calls: { name: string; args: Record<string, unknown> }[];
  namesCalled: () => string[];
  callsOf: (name: string) => Record<string, unknown>[];
  set: (name: string, handler: Handler) => void;
  emit: (callbackId: number, payload: unknown) => void;
}

// A page bridge of the shell's shape (docs/bridge.md) answering from a table. A handler may return
// a value or a promise; throwing rejects the call with what was thrown. Unknown names reject as the
// shell does.
export function installFakeBridge(table: Record<string, Handler> = {}): FakeBridge {
  const handlers = new Map(Object.entries(table));
  const callbacks = new Map<number, (p: unknown) => void>();
  let nextId = 1;
  const calls: FakeBridge['calls'] = [];
  const bridge: LauncherBridge = {
    invoke(name, args) {
      calls.push({ name, args });
      const handler = handlers.get(name);
      if (!handler) return Promise.reject(`Command ${name} not found`);
      try {
        return Promise.resolve(handler(args));
      } catch (e) {
        return Promise.reject(e);
      }
    },
    registerCallback(fn) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    runCallback(id, payload) {
      callbacks.get(id)?.(payload);
    },
  };
  window.__launcherBridge = bridge;
  return {
    calls,
    namesCalled: () => calls.map((c) => c.name),
    callsOf: (name) => calls.filter((c) => c.name === name).map((c) => c.args),
    set: (name, handler) => handlers.set(name, handler),
    emit: (id, payload) => bridge.runCallback(id, payload),
  };
}

// A promise whose settling the test controls.
export function deferred<T = unknown>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export const sampleSession = (over: Partial<Record<string, unknown>> = {}) => ({
  access_token: 'access-1',
  refresh_token: 'refresh-1',
  user_id: 'u-1',
  display_name: 'Admiral Vance',
  email: 'pilot@example.com',
  expires_at: Math.floor(Date.now() / 1000) + 7200,
  ...over,
});
