import { useState } from 'react';
import { cleanErrorText } from '../api/cleanErrorText';
import {
  DOWNLOAD_RUNNING_TEXT,
  startUninstall,
  useDownloadRunning,
} from '../gameWork/downloadTracker';
import { invoke } from '../shell-api';

type Action = 'game' | 'all';

const small = { fontSize: 11 };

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
    <div
      style={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 16 }}
    >
      <div>
        <div style={{ fontSize: 13, color: 'var(--text-primary)' }}>{title}</div>
        <div style={{ fontSize: 11, color: 'var(--text-dim)', marginTop: 2 }}>{description}</div>
      </div>
      <button
        type="button"
        className="btn btn-danger"
        disabled={busy || downloading}
        onClick={() => void click(action)}
        style={{ flexShrink: 0 }}
      >
        {armed === action || runningAction === action ? 'CLICK AGAIN TO CONFIRM' : button}
      </button>
    </div>
  );

  return (
    <div
      className="uninstall-panel"
      style={{ display: 'flex', flexDirection: 'column', gap: 12, padding: '14px 20px' }}
    >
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
        <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
          <span style={{ ...small, color: 'var(--brass)' }}>
            Are you sure? Click the same button again to proceed.
          </span>
          <button
            type="button"
            className="btn btn-ghost"
            style={{ padding: '4px 10px', fontSize: 10 }}
            onClick={() => setArmed(null)}
          >
            CANCEL
          </button>
        </div>
      )}
      {downloading && (
        <div style={{ ...small, color: 'var(--text-dim)' }}>{DOWNLOAD_RUNNING_TEXT}</div>
      )}
      {done !== null && <div style={{ ...small, color: 'var(--success)' }}>{done}</div>}
      {error !== null && <div style={{ ...small, color: 'var(--danger)' }}>{error}</div>}
    </div>
  );
}
