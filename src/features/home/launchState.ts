export type LaunchState =
  'not_installed' | 'installing' | 'updating' | 'update_available' | 'ready' | 'running';

// What the launch button offers, derived on every render from the polled status and the two flags.
export function launchState(
  running: boolean,
  installed: boolean,
  downloading: boolean,
  updateAvailable: boolean,
): LaunchState {
  if (running) return 'running';
  if (downloading && !installed) return 'installing';
  if (downloading) return 'updating';
  if (updateAvailable && installed) return 'update_available';
  if (installed) return 'ready';
  return 'not_installed';
}
