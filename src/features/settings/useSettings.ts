import { useCallback, useEffect, useState } from 'react';
import { invoke } from '../../shared/shell-api';
import type { LauncherSettings } from '../../shared/types';

// The page's own defaults, in force until get_settings first answers.
export const DEFAULT_SETTINGS: LauncherSettings = {
  install_path: '',
  build_channel: 'stable',
  auto_update: true,
  sound_effects: true,
  minimize_to_tray: false,
};

export interface SettingsState {
  settings: LauncherSettings;
  // True once get_settings has answered; until then the held values are only the page's defaults.
  loaded: boolean;
  refresh: () => Promise<void>;
}

export function useSettings(): SettingsState {
  const [settings, setSettings] = useState<LauncherSettings>(DEFAULT_SETTINGS);
  const [loaded, setLoaded] = useState(false);

  const refresh = useCallback(async () => {
    try {
      const reply = await invoke<LauncherSettings>('get_settings', {});
      setSettings(reply);
      setLoaded(true);
    } catch {
      // the held settings stay as they were
    }
  }, []);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  return { settings, loaded, refresh };
}
