import { motion } from 'motion/react';
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { checkForUpdates, launchGame } from '../api/commands';
import { useCommand } from '../hooks/useCommand';
import { ProductMark } from '../ui/ProductMark';
import { EASE_OUT_EXPO } from '../motion/easing';
import { useToast } from '../toast/toastContext';
import { Collapsible } from '../ui/Collapsible';
import { ErrorNotice } from '../ui/ErrorNotice';
import type { AppView, LauncherSettings, Session } from '../types';
import { DownloadStats } from './DownloadStats';
import {
  activeDownload,
  dismissDownloadError,
  setUpdateAvailable,
  startDownload,
  UNINSTALL_RUNNING_TEXT,
  uninstallRunning,
  useGameWork,
} from '../gameWork/downloadTracker';
import { failureText } from '../gameWork/failureText';
import { LaunchButton } from './LaunchButton';
import { launchState, type LaunchState } from './launchState';
import { useDownloadProgress } from './useDownloadProgress';
import { useGameStatus } from './useGameStatus';

const rise = (i: number) => ({
  initial: { opacity: 0, y: 14 },
  animate: { opacity: 1, y: 0 },
  transition: { duration: 0.5, delay: i * 0.08, ease: EASE_OUT_EXPO },
});

// The status line's text and colour for what the launch button offers. An update being downloaded
// keeps the update's colour.
function statusLine(state: LaunchState, updateAvailable: boolean) {
  switch (state) {
    case 'running':
      return { text: 'IN GAME', color: 'var(--success)' };
    case 'installing':
      return { text: 'DOWNLOADING', color: 'var(--text-dim)' };
    case 'updating':
      return { text: 'DOWNLOADING', color: updateAvailable ? 'var(--brass)' : 'var(--holo)' };
    case 'update_available':
      return { text: 'UPDATE READY', color: 'var(--brass)' };
    case 'ready':
      return { text: 'READY TO PLAY', color: 'var(--holo)' };
    case 'not_installed':
      return { text: 'NOT INSTALLED', color: 'var(--text-dim)' };
  }
}

// The signed-in player's first view: game state, the launch button, download figures and news.
export function HomeScreen({
  session,
  settings,
  onNavigate,
  newsFeed,
}: {
  session: Session;
  settings: LauncherSettings;
  onNavigate: (view: AppView) => void;
  // The news feature, given by the app root, drawn as the signed-in session.
  newsFeed: (accessToken: string) => ReactNode;
}) {
  const { addToast } = useToast();
  const { status } = useGameStatus();
  const work = useGameWork();
  const downloading = work.download !== null;
  const updateAvailable = work.updateAvailable;
  // A launch failure is this view's own; a download failure is kept by the store across views.
  const [launchError, setLaunchError] = useState<string | null>(null);
  const error = launchError ?? work.downloadError;
  const { run: launch } = useCommand(launchGame);
  const { progress } = useDownloadProgress(downloading);
  const channel = settings.build_channel;

  useEffect(() => {
    checkForUpdates(channel).then(
      (info) => setUpdateAvailable(info.available),
      () => {},
    );
  }, [channel]);

  const state = launchState(status.running, status.installed, downloading, updateAvailable);

  const clearErrors = () => {
    setLaunchError(null);
    dismissDownloadError();
  };

  // The store follows a download to its end, whichever view is shown then: the status is read
  // again, the notice shown (DownloadEndNotice) or the failure kept for the banner.
  const onClick = useCallback(async () => {
    if (status.running || activeDownload()) return;
    setLaunchError(null);
    dismissDownloadError();
    if (!status.installed || updateAvailable) {
      if (uninstallRunning()) {
        setLaunchError(UNINSTALL_RUNNING_TEXT);
        return;
      }
      startDownload(channel).catch(() => {});
      return;
    }
    const launched = await launch(session.access_token, session.refresh_token);
    if (launched.ok) addToast('Game client launched. Good hunting, Commander.', 'info');
    else if (launched.current)
      setLaunchError(failureText(launched.error, 'Failed to launch game.'));
  }, [status.running, status.installed, updateAvailable, channel, addToast, session, launch]);

  const line = statusLine(state, updateAvailable);

  return (
    <div className="page home-screen" style={{ padding: 0, display: 'flex' }}>
      <motion.aside
        {...rise(0)}
        style={{
          width: 264,
          flexShrink: 0,
          borderRight: '1px solid var(--line)',
          padding: '28px 24px',
          display: 'flex',
          flexDirection: 'column',
          gap: 28,
        }}
      >
        <section>
          <div className="section-label" style={{ marginBottom: 14 }}>
            Commander
          </div>
          <div style={{ display: 'flex', alignItems: 'center', gap: 12 }}>
            <ProductMark size={34} strokeWidth={1.3} innerOpacity={0.22} />
            <span
              data-testid="commander-name"
              style={{
                fontFamily: 'var(--font-display)',
                fontSize: 12,
                textTransform: 'uppercase',
                minWidth: 0,
                overflowWrap: 'anywhere', // between words where they fit, inside a word too long for the column
                letterSpacing: 1.5,
              }}
            >
              {session.display_name}
            </span>
          </div>
        </section>
        <section>
          <div className="section-label" style={{ marginBottom: 8 }}>
            Your game
          </div>
          <div className="telemetry-row">
            <span className="telemetry-label">Version</span>
            <span className="telemetry-value">
              {status.installed ? `v${status.version}` : 'Not installed'}
            </span>
          </div>
          <div className="telemetry-row">
            <span className="telemetry-label">Status</span>
            <span
              className="telemetry-value"
              data-testid="game-status"
              style={{ color: line.color }}
            >
              {line.text}
            </span>
          </div>
        </section>
        <div style={{ flex: 1 }} />
        <button type="button" className="btn" onClick={() => onNavigate('settings')}>
          Settings
        </button>
      </motion.aside>

      <main style={{ flex: 1, overflowY: 'auto', overflowX: 'hidden', padding: '32px 40px' }}>
        <motion.div {...rise(1)} style={{ marginBottom: 22 }}>
          <div
            style={{
              fontFamily: 'var(--font-mono)',
              fontSize: 10,
              letterSpacing: 5,
              color: 'var(--brass)',
            }}
          >
            FLEET COMMAND UPLINK
          </div>
          <h1 style={{ fontSize: 34, letterSpacing: 7, lineHeight: 1.2, marginTop: 8 }}>
            VELTRANE
          </h1>
        </motion.div>
        <motion.div {...rise(2)}>
          <LaunchButton state={state} onClick={() => void onClick()} progress={progress.percent} />
          <Collapsible
            show={downloading}
            animateOnMount
            duration={0.3}
            ease={EASE_OUT_EXPO}
            style={{ maxWidth: 420 }}
          >
            <div style={{ paddingTop: 20 }}>
              <DownloadStats active />
            </div>
          </Collapsible>
          {error !== null && (
            <ErrorNotice style={{ maxWidth: 420, marginTop: 16 }}>
              <span style={{ flex: 1 }}>{error}</span>
              <button
                type="button"
                className="btn btn-ghost"
                style={{ padding: '2px 8px', fontSize: 10 }}
                onClick={clearErrors}
              >
                DISMISS
              </button>
            </ErrorNotice>
          )}
        </motion.div>
        <motion.section {...rise(3)} style={{ marginTop: 36 }}>
          <div className="section-label" style={{ marginBottom: 16 }}>
            Fleet dispatches
          </div>
          {newsFeed(session.access_token)}
        </motion.section>
      </main>
    </div>
  );
}
