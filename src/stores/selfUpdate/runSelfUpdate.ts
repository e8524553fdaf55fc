import { checkLauncherUpdate, downloadAndInstall, invoke } from '../../shared/shell-api';

export type SelfUpdateStatus =
  'idle' | 'checking' | 'downloading' | 'restarting' | 'uptodate' | 'error';

// One run at a time for the whole page, whoever started it (the silent run or the title bar).
let running = false;

// Checks for a newer signed launcher, installs it and restarts. Resolves true only when the restart
// was requested; never rejects, and shows no failure text anywhere.
export async function runSelfUpdate(
  onStatus?: (status: SelfUpdateStatus) => void,
): Promise<boolean> {
  if (running) return false;
  running = true;
  const report = (s: SelfUpdateStatus) => onStatus?.(s);
  try {
    report('checking');
    const update = await checkLauncherUpdate();
    if (!update) {
      report('uptodate');
      return false;
    }
    report('downloading');
    await downloadAndInstall(update);
    report('restarting');
    await invoke<null>('restart_app', {});
    return true;
  } catch {
    report('error');
    return false;
  } finally {
    running = false;
  }
}
