import { useEffect, useRef, useState } from 'react';
import { useCommand } from '../../shared/hooks/useCommand';
import { invoke } from '../../shared/shell-api';
import type { LauncherSettings } from '../../shared/types';
import { runSettingsWrite, useSettingsWriteRunning } from './settingsWriter';

export const SAVED_INDICATOR_MS = 2_000;

export interface SettingsWrites {
  // The SAVED mark: shown for a while after a write of this view ended well.
  saved: boolean;
  // True while any settings write of the page runs.
  writing: boolean;
  // Runs one settings write unless another is running or the settings were never read.
  write: (run: () => Promise<void>) => Promise<void>;
  // Saves `next` and reads the settings again; answers whether the save went through.
  saveSettings: (next: LauncherSettings) => Promise<boolean>;
  toggle: (key: 'auto_update' | 'sound_effects', value: boolean) => Promise<void>;
}

// Settings writes go through the page's one writer (settingsWriter), so they never overlap, even
// with a write from an earlier settings view. Nothing is written before the stored settings have
// been read, so the page's defaults never overwrite the file.
export function useSettingsWrites({
  settings,
  settingsLoaded,
  onSettingsChange,
}: {
  settings: LauncherSettings;
  settingsLoaded: boolean;
  onSettingsChange: () => void | Promise<void>;
}): SettingsWrites {
  const [saved, setSaved] = useState(false);
  const writing = useSettingsWriteRunning();
  const savedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (savedTimer.current !== null) clearTimeout(savedTimer.current);
    },
    [],
  );

  const showSaved = () => {
    setSaved(true);
    if (savedTimer.current !== null) clearTimeout(savedTimer.current);
    savedTimer.current = setTimeout(() => setSaved(false), SAVED_INDICATOR_MS);
  };

  const write = async (run: () => Promise<void>) => {
    if (!settingsLoaded) {
      console.error('Save failed:', 'the stored settings have not been read yet');
      return;
    }
    await runSettingsWrite(run);
  };

  // The write and the reread of the settings go on after the view has closed; the SAVED mark is
  // the view's own.
  const save = useCommand(async (next: LauncherSettings) => {
    try {
      await invoke<null>('save_settings', { settings: next });
    } catch (e) {
      console.error('Save failed:', e);
      return false;
    }
    await onSettingsChange();
    return true;
  });
  const saveSettings = async (next: LauncherSettings): Promise<boolean> => {
    const outcome = await save.run(next);
    if (!outcome.ok) throw outcome.error;
    if (outcome.data && outcome.current) showSaved();
    return outcome.data;
  };

  const toggle = (key: 'auto_update' | 'sound_effects', value: boolean) =>
    write(async () => {
      await saveSettings({ ...settings, [key]: value });
    });

  return { saved, writing, write, saveSettings, toggle };
}
