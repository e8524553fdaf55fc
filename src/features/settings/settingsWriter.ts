import { storeSignal } from '../../shared/hooks/storeSignal';

// The settings file's two writers on the native side (save_settings and set_install_path) share one
// temporary file, so the page runs at most one settings write at a time. The guard belongs to the
// page, not to a settings view: an APPLY goes on after its view has closed, and a view opened
// meanwhile must not start a write beside it. A write asked for while another runs is dropped.
let running = false;
const { changed, useSnapshot } = storeSignal();

// Runs `write` unless another settings write runs; answers whether it ran.
export async function runSettingsWrite(write: () => Promise<void>): Promise<boolean> {
  if (running) return false;
  running = true;
  changed();
  try {
    await write();
  } finally {
    running = false;
    changed();
  }
  return true;
}

export function useSettingsWriteRunning(): boolean {
  return useSnapshot(() => running);
}
