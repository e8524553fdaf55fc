import { invoke, registerCallback } from './core';

export interface LauncherEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => Promise<void>;

// Subscribes to a shell event. The returned function stops listening and frees the callback.
export async function listen<T>(
  event: string,
  handler: (e: LauncherEvent<T>) => void,
): Promise<UnlistenFn> {
  const cb = registerCallback((payload) => handler(payload as LauncherEvent<T>));
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', {
      event,
      target: { kind: 'Any' },
      handler: cb.id,
    });
  } catch (e) {
    cb.dispose();
    throw e;
  }
  return () => unlisten(event, eventId).finally(cb.dispose);
}

export function unlisten(event: string, eventId: number): Promise<void> {
  return invoke<null>('plugin:event|unlisten', { event, eventId }).then(() => undefined);
}
