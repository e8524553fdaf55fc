import { AnimatePresence, motion } from 'motion/react';
import { useEffect, useRef, useState } from 'react';
import { cleanErrorText } from '../api/cleanErrorText';
import {
  PATH_DURING_DOWNLOAD_TEXT,
  PATH_DURING_UNINSTALL_TEXT,
  useGameWork,
} from '../gameWork/downloadTracker';
import { useCommand } from '../hooks/useCommand';
import { Pulsing } from '../ui/Pulsing';
import { getAppVersion, invoke, loadDialogApi } from '../shell-api';
import type { LauncherSettings, Session } from '../types';
import { SettingRow, SettingsSection, ToggleRow } from './SettingsParts';
import { runSettingsWrite, useSettingsWriteRunning } from './settingsWriter';
import { UninstallPanel } from './UninstallPanel';
import './SettingsScreen.css';

export const SAVED_INDICATOR_MS = 2_000;

// Settings writes go through the page's one writer (settingsWriter), so they never overlap, even
// with a write from an earlier settings view. The view writes nothing before the stored settings
// have been read, so the page's defaults never overwrite the file.
export function SettingsScreen({
  session,
  settings,
  settingsLoaded = true,
  onBack,
  onLogout,
  onSettingsChange,
}: {
  session: Session;
  settings: LauncherSettings;
  settingsLoaded?: boolean;
  onBack: () => void;
  onLogout: () => void | Promise<void>;
  onSettingsChange: () => void | Promise<void>;
}) {
  const [path, setPath] = useState(settings.install_path);
  const [channel, setChannel] = useState(settings.build_channel);
  const [pathError, setPathError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);
  const app = useCommand(getAppVersion, []);
  const version = app.data === undefined ? '1.0.0' : String(app.data);
  const writing = useSettingsWriteRunning();
  // A running download or uninstall keeps the folder it started with: no change until it ends.
  const work = useGameWork();
  const pathLocked =
    work.download !== null
      ? PATH_DURING_DOWNLOAD_TEXT
      : work.uninstall !== null
        ? PATH_DURING_UNINSTALL_TEXT
        : null;
  const signOutStarted = useRef(false);
  const savedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const edited = path !== settings.install_path || channel !== settings.build_channel;

  useEffect(
    () => () => {
      if (savedTimer.current !== null) clearTimeout(savedTimer.current);
    },
    [],
  );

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

  const showSaved = () => {
    setSaved(true);
    if (savedTimer.current !== null) clearTimeout(savedTimer.current);
    savedTimer.current = setTimeout(() => setSaved(false), SAVED_INDICATOR_MS);
  };

  // Runs one settings write unless another is running or the settings were never read.
  const write = async (run: () => Promise<void>) => {
    if (!settingsLoaded) {
      console.error('Save failed:', 'the stored settings have not been read yet');
      return;
    }
    await runSettingsWrite(run);
  };

  // The sign-out waits for the server's answer (up to the client's time limit): the button shows
  // that it works and sends nothing more until then.
  const signOut = useCommand(async () => onLogout());
  const signingOut = signOut.pending;
  const logOut = async () => {
    if (signOutStarted.current) return;
    signOutStarted.current = true;
    const outcome = await signOut.run();
    signOutStarted.current = false;
    if (!outcome.ok) throw outcome.error;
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
  const moveInstall = useCommand((to: string) => invoke<null>('set_install_path', { path: to }));

  const toggle = (key: 'auto_update' | 'sound_effects', value: boolean) =>
    write(async () => {
      await saveSettings({ ...settings, [key]: value });
    });

  const apply = () =>
    write(async () => {
      if (pathLocked !== null) return;
      setPathError(null);
      if (path !== settings.install_path) {
        const moved = await moveInstall.run(path);
        if (!moved.ok) {
          if (moved.current) setPathError(cleanErrorText(moved.error));
          return;
        }
      }
      await saveSettings({ ...settings, install_path: path, build_channel: channel });
    });

  const cancel = () => {
    setPath(settings.install_path);
    setChannel(settings.build_channel);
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
    if (typeof chosen.data === 'string' && chosen.current) {
      setPath(chosen.data);
      setPathError(null);
    }
  };

  return (
    <div className="page settings-screen">
      <motion.div
        initial={{ opacity: 0, x: 30 }}
        animate={{ opacity: 1, x: 0 }}
        exit={{ opacity: 0, x: -30 }}
        transition={{ duration: 0.3 }}
        className="settings-body"
      >
        <div className="settings-header">
          <button type="button" className="btn btn-ghost" onClick={onBack}>
            <svg width={8} height={10} viewBox="0 0 8 10" aria-hidden="true">
              <path d="M6.5 1 2 5l4.5 4" fill="none" stroke="currentColor" strokeWidth={1.4} />
            </svg>
            BACK
          </button>
          <h2 className="settings-title">SETTINGS</h2>
          <AnimatePresence>
            {saved && (
              <motion.span
                key="saved"
                initial={{ opacity: 0, x: 10 }}
                animate={{ opacity: 1, x: 0 }}
                exit={{ opacity: 0 }}
                className="settings-saved"
              >
                SAVED
              </motion.span>
            )}
          </AnimatePresence>
        </div>

        <SettingsSection title="ACCOUNT">
          <div className="settings-account">
            <div>
              <div className="settings-account-name">{session.display_name}</div>
              <div className="settings-account-email">{session.email}</div>
            </div>
            <button
              type="button"
              className="btn btn-danger"
              disabled={signingOut}
              aria-busy={signingOut}
              onClick={() => void logOut()}
            >
              {signingOut ? <Pulsing>LOG OUT</Pulsing> : 'LOG OUT'}
            </button>
          </div>
        </SettingsSection>

        <SettingsSection title="GAME">
          <SettingRow label="Install Path" description="Where the game files are stored">
            <div className="settings-path">
              <input
                type="text"
                aria-label="Install Path"
                value={path}
                disabled={pathLocked !== null}
                className="settings-path-input"
                onChange={(e) => {
                  setPath(e.target.value);
                  setPathError(null);
                }}
              />
              <button
                type="button"
                className="btn"
                disabled={pathLocked !== null}
                onClick={() => void browse()}
              >
                BROWSE
              </button>
            </div>
            {pathLocked !== null && (
              <div data-testid="path-locked" className="settings-path-note">
                {pathLocked}
              </div>
            )}
            {pathError !== null && (
              <div role="alert" className="settings-path-note settings-path-error">
                {pathError}
              </div>
            )}
          </SettingRow>
          <SettingRow label="Update Channel" description="Everyone is on Playtest right now">
            <select
              aria-label="Update Channel"
              value={channel}
              onChange={(e) => setChannel(e.target.value)}
            >
              <option value="playtest">Playtest</option>
            </select>
          </SettingRow>
          {edited && (
            <div className="apply-row">
              <button
                type="button"
                className="btn btn-primary"
                disabled={writing || pathLocked !== null}
                onClick={() => void apply()}
              >
                APPLY
              </button>
              <button type="button" className="btn btn-ghost" onClick={cancel}>
                CANCEL
              </button>
            </div>
          )}
        </SettingsSection>

        <SettingsSection title="LAUNCHER">
          <ToggleRow
            label="Auto-Update"
            description="Automatically download game updates"
            checked={settings.auto_update}
            onChange={(v) => void toggle('auto_update', v)}
          />
          <ToggleRow
            label="Sound Effects"
            description="Play sounds on button hover and click"
            checked={settings.sound_effects}
            onChange={(v) => void toggle('sound_effects', v)}
          />
          <ToggleRow
            label="Minimize to Tray"
            description="Keep launcher running in system tray when closed (Coming Soon)"
            checked={false}
            onChange={() => {}}
            disabled
          />
        </SettingsSection>

        <SettingsSection title="UNINSTALL">
          <UninstallPanel />
        </SettingsSection>

        <footer className="settings-footer">Veltrane Launcher v{version}</footer>
      </motion.div>
    </div>
  );
}
