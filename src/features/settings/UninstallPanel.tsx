import { useState } from 'react';
import { cleanErrorText } from '../../shared/api/cleanErrorText';
import {
  DOWNLOAD_RUNNING_TEXT,
  startUninstall,
  useDownloadRunning,
} from '../../stores/gameWork/downloadTracker';
import { invoke } from '../../shared/shell-api';
import './UninstallPanel.css';

type Action = 'game' | 'all';

// The two destructive actions, each run only by a second click on the same button. Neither runs
// while the game downloads: both buttons are disabled then, with the reason beneath them.
export function UninstallPanel() {
  const downloading = useDownloadRunning();
  const [armed, setArmed] = useState<Action | null>(null);
  const [busy, setBusy] = useState(false);
  // The action whose call runs; its button keeps the armed label until the call ends, even when
  // CANCEL hid the confirmation line meanwhile.
  const [runningAction, setRunningAction] = useState<Action | null>(null);
  const [done, setDone] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const click = async (action: Action) => {
    if (armed !== action) {
      setArmed(action);
      setDone(null);
      setError(null);
      return;
    }
    setBusy(true);
    setRunningAction(action);
    setError(null);
    try {
      if (action === 'game') {
        await startUninstall(() => invoke<null>('uninstall_game', {}));
        setDone('Game files removed. Reinstall any time with DEPLOY on the home screen.');
      } else {
        await startUninstall(() => invoke<null>('uninstall_everything', {}));
      }
    } catch (e) {
      setError(cleanErrorText(e));
    } finally {
      setBusy(false);
      setRunningAction(null);
      setArmed(null);
    }
  };

  const row = (action: Action, title: string, description: string, button: string) => (
    <div className="uninstall-row">
      <div>
        <div className="uninstall-title">{title}</div>
        <div className="uninstall-description">{description}</div>
      </div>
      <button
        type="button"
        className="btn btn-danger uninstall-button"
        disabled={busy || downloading}
        onClick={() => void click(action)}
      >
        {armed === action || runningAction === action ? 'CLICK AGAIN TO CONFIRM' : button}
      </button>
    </div>
  );

  return (
    <div className="uninstall-panel">
      {row(
        'game',
        'Uninstall Game',
        'Removes the downloaded game files. Your account and the launcher stay. Reinstall any time.',
        'UNINSTALL GAME',
      )}
      {row(
        'all',
        'Uninstall Everything',
        'Removes the game, your saved login, all settings, and the launcher itself.',
        'UNINSTALL EVERYTHING',
      )}
      {armed !== null && (
        <div className="uninstall-confirm">
          <span className="uninstall-note uninstall-note-ask">
            Are you sure? Click the same button again to proceed.
          </span>
          <button
            type="button"
            className="btn btn-ghost uninstall-cancel"
            onClick={() => setArmed(null)}
          >
            CANCEL
          </button>
        </div>
      )}
      {downloading && <div className="uninstall-note">{DOWNLOAD_RUNNING_TEXT}</div>}
      {done !== null && <div className="uninstall-note uninstall-note-done">{done}</div>}
      {error !== null && <div className="uninstall-note uninstall-note-error">{error}</div>}
    </div>
  );
}
