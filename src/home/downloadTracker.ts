import { useSyncExternalStore } from 'react';
import { downloadUpdate } from '../api/commands';

// The one game download and the one uninstall of the page. The home and settings views are rebuilt
// on every visit, but a download or an uninstall that a view started goes on; a rebuilt view finds
// it here. A download and an uninstall never run together: both change the game's files.
let current: Promise<string> | null = null;
let uninstall: Promise<unknown> | null = null;
const listeners = new Set<() => void>();

export const UNINSTALL_RUNNING_TEXT = 'An uninstall is running. Try again when it has finished.';
export const DOWNLOAD_RUNNING_TEXT = 'Wait for the download to finish before uninstalling.';

function changed() {
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function activeDownload(): Promise<string> | null {
  return current;
}

export function uninstallRunning(): boolean {
  return uninstall !== null;
}

// Joins the running download, or starts one; refused while an uninstall runs.
export function startDownload(channel: string | null | undefined): Promise<string> {
  if (current) return current;
  if (uninstall) return Promise.reject(UNINSTALL_RUNNING_TEXT);
  const run = downloadUpdate(channel);
  current = run;
  const clear = () => {
    if (current !== run) return;
    current = null;
    changed();
  };
  run.then(clear, clear);
  changed();
  return run;
}

// Runs one uninstall command; refused while a download or another uninstall runs.
export function startUninstall<T>(command: () => Promise<T>): Promise<T> {
  if (current) return Promise.reject(DOWNLOAD_RUNNING_TEXT);
  if (uninstall) return Promise.reject(UNINSTALL_RUNNING_TEXT);
  const run = command();
  uninstall = run;
  const clear = () => {
    if (uninstall !== run) return;
    uninstall = null;
    changed();
  };
  run.then(clear, clear);
  changed();
  return run;
}

// True while a download runs, following its start and end.
export function useDownloadRunning(): boolean {
  return useSyncExternalStore(subscribe, () => current !== null);
}
