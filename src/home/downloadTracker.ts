import { downloadUpdate } from '../api/commands';

// The one game download of the page. The home view is rebuilt on every visit, but a download it
// started goes on; a rebuilt view finds it here, shows it as running and never starts a second one
// (the native side has no guard against two at once).
let current: Promise<string> | null = null;

export function activeDownload(): Promise<string> | null {
  return current;
}

export function startDownload(channel: string | null | undefined): Promise<string> {
  if (current) return current;
  const run = downloadUpdate(channel);
  current = run;
  const clear = () => {
    if (current === run) current = null;
  };
  run.then(clear, clear);
  return run;
}
