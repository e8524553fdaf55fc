import { invoke, registerCallback } from './core';

// The shell's self-updater: a handle to the offered release, or null when the launcher is current.
export interface LauncherUpdate {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
}

export type UpdaterProgress =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export const checkLauncherUpdate = () => invoke<LauncherUpdate | null>('plugin:updater|check', {});

export async function downloadAndInstall(
  update: LauncherUpdate,
  onEvent: (p: UpdaterProgress) => void = () => {},
): Promise<void> {
  const channel = registerCallback((payload) => onEvent(payload as UpdaterProgress));
  try {
    await invoke<null>('plugin:updater|download_and_install', {
      rid: update.rid,
      onEvent: channel.id,
    });
  } finally {
    channel.dispose();
  }
}
