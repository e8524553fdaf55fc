import { useEffect, useRef, useState } from 'react';
import { cleanErrorText } from '../../shared/api/cleanErrorText';
import {
  PATH_DURING_DOWNLOAD_TEXT,
  PATH_DURING_UNINSTALL_TEXT,
  useGameWork,
} from '../../stores/gameWork/downloadTracker';
import { useCommand } from '../../shared/hooks/useCommand';
import { invoke, loadDialogApi } from '../../shared/shell-api';
import type { LauncherSettings } from '../../shared/types';
import type { SettingsWrites } from './useSettingsWrites';

export interface InstallPathForm {
  path: string;
  channel: string;
  // Why the install folder cannot change now, or null.
  pathLocked: string | null;
  // The last move's failure, until the path is edited again.
  pathError: string | null;
  // True when the form differs from the stored settings.
  edited: boolean;
  editPath: (value: string) => void;
  setChannel: (value: string) => void;
  apply: () => Promise<void>;
  cancel: () => void;
  browse: () => Promise<void>;
}

// The GAME section's form: the install folder and the channel, applied together (the folder is
// moved first, then the settings are saved).
export function useInstallPathForm({
  settings,
  settingsLoaded,
  onSettingsChange,
  writes,
}: {
  settings: LauncherSettings;
  settingsLoaded: boolean;
  onSettingsChange: () => void | Promise<void>;
  writes: Pick<SettingsWrites, 'write' | 'saveSettings'>;
}): InstallPathForm {
  const [path, setPath] = useState(settings.install_path);
  const [channel, setChannel] = useState(settings.build_channel);
  const [pathError, setPathError] = useState<string | null>(null);
  // A running download or uninstall keeps the folder it started with: no change until it ends.
  const work = useGameWork();
  const pathLocked =
    work.download !== null
      ? PATH_DURING_DOWNLOAD_TEXT
      : work.uninstall !== null
        ? PATH_DURING_UNINSTALL_TEXT
        : null;
  const edited = path !== settings.install_path || channel !== settings.build_channel;

  // When the start-up read failed, try once more now that the player wants to change something;
  // once the stored settings arrive, the untouched form takes them over.
  const openedLoaded = useRef(settingsLoaded);
  const reread = useRef(onSettingsChange);
  useEffect(() => {
    if (!openedLoaded.current) void reread.current();
  }, []);
  useEffect(() => {
    if (settingsLoaded && !openedLoaded.current) {
      openedLoaded.current = true;
      setPath(settings.install_path);
      setChannel(settings.build_channel);
    }
  }, [settingsLoaded, settings.install_path, settings.build_channel]);

  const moveInstall = useCommand((to: string) => invoke<null>('set_install_path', { path: to }));

  const apply = () =>
    writes.write(async () => {
      if (pathLocked !== null) return;
      setPathError(null);
      if (path !== settings.install_path) {
        const moved = await moveInstall.run(path);
        if (!moved.ok) {
          if (moved.current) setPathError(cleanErrorText(moved.error));
          return;
        }
      }
      await writes.saveSettings({ ...settings, install_path: path, build_channel: channel });
    });

  const cancel = () => {
    setPath(settings.install_path);
    setChannel(settings.build_channel);
    setPathError(null);
  };

  const editPath = (value: string) => {
    setPath(value);
    setPathError(null);
  };

  const pickFolder = useCommand(async () =>
    (await loadDialogApi()).open({ directory: true, title: 'Select Install Location' }),
  );
  const browse = async () => {
    const chosen = await pickFolder.run();
    if (!chosen.ok) {
      console.error('Failed to open folder dialog:', chosen.error);
      return;
    }
    if (typeof chosen.data === 'string' && chosen.current) editPath(chosen.data);
  };

  return {
    path,
    channel,
    pathLocked,
    pathError,
    edited,
    editPath,
    setChannel,
    apply,
    cancel,
    browse,
  };
}
