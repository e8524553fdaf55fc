// The page bridge that the shell's user script installs before any page script runs
// (docs/bridge.md). Nothing else in the page touches window.__launcherBridge.

export interface LauncherBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  registerCallback(fn: (payload: unknown) => void): number;
  unregisterCallback(id: number): void;
  runCallback(id: number, payload: unknown): void;
}

declare global {
  interface Window {
    __launcherBridge?: LauncherBridge;
  }
}

export const BRIDGE_MISSING = 'Launcher bridge is not available';

export function getBridge(): LauncherBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__launcherBridge;
}
