import { AnimatePresence, motion } from 'motion/react';
import { useCommand } from '../../shared/hooks/useCommand';
import { Pulsing } from '../../shared/ui/Pulsing';
import { getAppVersion } from '../../shared/shell-api';
import type { LauncherSettings, Session } from '../../shared/types';
import { SettingRow, SettingsSection, ToggleRow } from './SettingsParts';
import { UninstallPanel } from './UninstallPanel';
import { useInstallPathForm } from './useInstallPathForm';
import { useSettingsWrites } from './useSettingsWrites';
import { useSignOut } from './useSignOut';
import './SettingsScreen.css';

// The settings view: the account, the game's install folder and channel, the launcher's switches
// and the uninstall. Its forms and their writes live in the hooks beside it.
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
  const app = useCommand(getAppVersion, []);
  const version = app.data === undefined ? '1.0.0' : String(app.data);
  const writes = useSettingsWrites({ settings, settingsLoaded, onSettingsChange });
  const form = useInstallPathForm({ settings, settingsLoaded, onSettingsChange, writes });
  const { signingOut, logOut } = useSignOut(onLogout);
  const { saved, writing, toggle } = writes;
  const { path, channel, pathLocked, pathError, edited } = form;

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
                onChange={(e) => form.editPath(e.target.value)}
              />
              <button
                type="button"
                className="btn"
                disabled={pathLocked !== null}
                onClick={() => void form.browse()}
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
              onChange={(e) => form.setChannel(e.target.value)}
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
                onClick={() => void form.apply()}
              >
                APPLY
              </button>
              <button type="button" className="btn btn-ghost" onClick={form.cancel}>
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
