import { BRIDGE_MISSING, getBridge } from './bridge';

// Calls a launcher command by name, or a shell service by its "plugin:" key. Resolves with the JSON
// reply; rejects with the failure exactly as the shell gives it (a text for command failures).
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = getBridge();
  if (!bridge) return Promise.reject(BRIDGE_MISSING);
  try {
    return bridge.invoke(name, args) as Promise<T>;
  } catch (e) {
    return Promise.reject(e);
  }
}

// A callback that the shell can reach by id (events, progress channels). Returns its id and a
// function that unregisters it again.
export function registerCallback(fn: (payload: unknown) => void): {
  id: number;
  dispose: () => void;
} {
  const bridge = getBridge();
  if (!bridge) throw new Error(BRIDGE_MISSING);
  const id = bridge.registerCallback(fn);
  return { id, dispose: () => bridge.unregisterCallback(id) };
}
