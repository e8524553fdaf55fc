import { motion } from 'motion/react';
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { checkForUpdates, launchGame } from '../../shared/api/commands';
import { useCommand } from '../../shared/hooks/useCommand';
import { ProductMark } from '../../shared/ui/ProductMark';
import { EASE_OUT_EXPO } from '../../shared/motion/easing';
import { useToast } from '../../stores/toast/toastContext';
import { Collapsible } from '../../shared/ui/Collapsible';
import { ErrorNotice } from '../../shared/ui/ErrorNotice';
import type { AppView, LauncherSettings, Session } from '../../shared/types';
import { DownloadStats } from './DownloadStats';
import {
  activeDownload,
  dismissDownloadError,
  setUpdateAvailable,
  startDownload,
  UNINSTALL_RUNNING_TEXT,
  uninstallRunning,
  useGameWork,
} from '../../stores/gameWork/downloadTracker';
import { failureText } from '../../stores/gameWork/failureText';
import { LaunchButton } from './LaunchButton';
import { launchState, type LaunchState } from './launchState';
import { useDownloadProgress } from './useDownloadProgress';
import { useGameStatus } from './useGameStatus';
import './HomeScreen.css';

const rise = (i: number) => ({
  initial: { opacity: 0, y: 14 },
  animate: { opacity: 1, y: 0 },
  transition: { duration: 0.5, delay: i * 0.08, ease: EASE_OUT_EXPO },
});

// The status line's text and colour (a class of HomeScreen.css) for what the launch button offers.
// An update being downloaded keeps the update's colour.
function statusLine(state: LaunchState, updateAvailable: boolean) {
  switch (state) {
    case 'running':
      return { text: 'IN GAME', tone: 'success' };
    case 'installing':
      return { text: 'DOWNLOADING', tone: 'dim' };
    case 'updating':
      return { text: 'DOWNLOADING', tone: updateAvailable ? 'brass' : 'holo' };
    case 'update_available':
      return { text: 'UPDATE READY', tone: 'brass' };
    case 'ready':
      return { text: 'READY TO PLAY', tone: 'holo' };
    case 'not_installed':
      return { text: 'NOT INSTALLED', tone: 'dim' };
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
    <div className="page home-screen">
      <motion.aside {...rise(0)} className="home-side">
        <section>
          <div className="section-label home-commander-label">Commander</div>
          <div className="home-commander">
            <ProductMark size={34} strokeWidth={1.3} innerOpacity={0.22} />
            <span data-testid="commander-name" className="home-commander-name">
              {session.display_name}
            </span>
          </div>
        </section>
        <section>
          <div className="section-label home-game-label">Your game</div>
          <div className="telemetry-row">
            <span className="telemetry-label">Version</span>
            <span className="telemetry-value">
              {status.installed ? `v${status.version}` : 'Not installed'}
            </span>
          </div>
          <div className="telemetry-row">
            <span className="telemetry-label">Status</span>
            <span className={`telemetry-value home-status-${line.tone}`} data-testid="game-status">
              {line.text}
            </span>
          </div>
        </section>
        <div className="home-side-spacer" />
        <button type="button" className="btn" onClick={() => onNavigate('settings')}>
          Settings
        </button>
      </motion.aside>

      <main className="home-main">
        <motion.div {...rise(1)} className="home-title">
          <div className="home-kicker">FLEET COMMAND UPLINK</div>
          <h1 className="home-heading">VELTRANE</h1>
        </motion.div>
        <motion.div {...rise(2)}>
          <LaunchButton state={state} onClick={() => void onClick()} progress={progress.percent} />
          <Collapsible show={downloading} animateOnMount duration={0.3} ease={EASE_OUT_EXPO}>
            <div className="home-download">
              <DownloadStats active />
            </div>
          </Collapsible>
          {error !== null && (
            <div className="home-error">
              <ErrorNotice>
                <span className="home-error-text">{error}</span>
                <button
                  type="button"
                  className="btn btn-ghost home-error-dismiss"
                  onClick={clearErrors}
                >
                  DISMISS
                </button>
              </ErrorNotice>
            </div>
          )}
        </motion.div>
        <motion.section {...rise(3)} className="home-news">
          <div className="section-label home-news-label">Fleet dispatches</div>
          {newsFeed(session.access_token)}
        </motion.section>
      </main>
    </div>
  );
}
