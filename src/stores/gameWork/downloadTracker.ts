import {
  downloadUpdate,
  getDownloadProgress,
  getGameStatus,
  getGameWork,
  waitForGameWork,
} from '../../shared/api/commands';
import { storeSignal } from '../../shared/hooks/storeSignal';
import { setGameRunning } from '../music/backgroundMusic';
import type { DownloadProgress, GameStatus } from '../../shared/types';
import { failureText } from './failureText';
import { formatEta } from './format';

// The page's game work: the one download and the one uninstall, the download's figures and the
// last known game status. Views are rebuilt on every visit; work they started goes on, and a
// rebuilt view (or a page opened while the launcher already works) finds it here with its figures.
// A download and an uninstall never run together: both change the game's files.

export const PROGRESS_POLL_MS = 500;
// The refusals of work that would overlap other work: the native side's own texts, so that a
// refusal reads the same whichever side made it.
export const UNINSTALL_RUNNING_TEXT =
  'The game is being uninstalled. Wait for it to finish before downloading.';
export const UNINSTALL_ALREADY_RUNNING_TEXT =
  'The game is already being uninstalled. Wait for it to finish.';
export const DOWNLOAD_RUNNING_TEXT = 'Wait for the game download to finish before uninstalling.';
export const PATH_DURING_DOWNLOAD_TEXT =
  'Wait for the game download to finish before changing the install folder.';
export const PATH_DURING_UNINSTALL_TEXT =
  'Wait for the uninstall to finish before changing the install folder.';
export const DOWNLOAD_FAILED_TEXT = 'Download failed. Please try again.';

const ZERO: DownloadProgress = {
  downloaded_bytes: 0,
  total_bytes: 0,
  files_done: 0,
  files_total: 0,
  percent: 0,
};

export interface GameWorkState {
  download: Promise<string> | null;
  uninstall: Promise<unknown> | null;
  progress: DownloadProgress;
  speed: number;
  eta: string;
  // null until the first status reply of this page.
  status: GameStatus | null;
  updateAvailable: boolean;
  // The failure of the last download, until dismissed or a new one starts.
  downloadError: string | null;
}

const INITIAL: GameWorkState = {
  download: null,
  uninstall: null,
  progress: ZERO,
  speed: 0,
  eta: '',
  status: null,
  updateAvailable: false,
  downloadError: null,
};

let state = INITIAL;
const signal = storeSignal();
const endListeners = new Set<() => void>();

function update(change: Partial<GameWorkState>) {
  state = { ...state, ...change };
  signal.changed();
}

export function gameWork(): GameWorkState {
  return state;
}

export function useGameWork(): GameWorkState {
  return signal.useSnapshot(gameWork);
}

// True while a download runs, following its start and end.
export function useDownloadRunning(): boolean {
  return signal.useSnapshot(() => state.download !== null);
}

export function activeDownload(): Promise<string> | null {
  return state.download;
}

export function uninstallRunning(): boolean {
  return state.uninstall !== null;
}

// Called once each time a download ends well, after the status was read again.
export function onDownloadSuccess(listener: () => void) {
  endListeners.add(listener);
  return () => void endListeners.delete(listener);
}

export function setUpdateAvailable(available: boolean) {
  if (state.updateAvailable !== available) update({ updateAvailable: available });
}

export function dismissDownloadError() {
  if (state.downloadError !== null) update({ downloadError: null });
}

// One status poll: the reply becomes the known status. Rejects with the failure.
export async function pollGameStatus(): Promise<GameStatus> {
  const reply = await getGameStatus();
  setGameRunning(reply.running);
  update({ status: reply });
  return reply;
}

// --- Progress: one poller for the page, running while a download runs or a view shows figures,
// so that a view built during the download carries on with the figures and speed as they are.

let followers = 0;
let poller: ReturnType<typeof setInterval> | null = null;
let previous: { bytes: number; at: number } | null = null;

async function tick() {
  let reply: DownloadProgress;
  try {
    reply = await getDownloadProgress();
  } catch {
    return;
  }
  if (poller === null) return;
  const now = Date.now();
  const change: Partial<GameWorkState> = { progress: reply };
  const from = previous;
  previous = { bytes: reply.downloaded_bytes, at: now };
  const elapsed = from ? (now - from.at) / 1000 : 0;
  if (from && elapsed > 0) {
    const instant = (reply.downloaded_bytes - from.bytes) / elapsed;
    change.speed = state.speed * 0.3 + instant * 0.7;
    // Counters can run past their stated total; time left is then none, not negative.
    if (instant > 0)
      change.eta = formatEta(Math.max(0, reply.total_bytes - reply.downloaded_bytes) / instant);
  }
  update(change);
}

// `joined`: the download was already running when this page learned of it, so its bytes so far
// are no measure of speed: the first reading, taken at once, only sets the baseline.
function syncPoller(joined = false) {
  const wanted = followers > 0 || state.download !== null;
  if (wanted && poller === null) {
    previous = joined ? null : { bytes: 0, at: Date.now() };
    poller = setInterval(() => void tick(), PROGRESS_POLL_MS);
    if (joined) void tick();
  } else if (!wanted && poller !== null) {
    clearInterval(poller);
    poller = null;
  }
}

// Keeps the figures current while the caller shows them; returns the function that stops that.
export function followProgress(): () => void {
  followers += 1;
  syncPoller();
  return () => {
    followers -= 1;
    syncPoller();
  };
}

// --- Download and uninstall

function trackDownload(run: Promise<string>, joined: boolean) {
  update({ download: run, downloadError: null });
  syncPoller(joined);
  run.then(
    async () => {
      // The status is read again before the download counts as ended, so no view shows the old
      // state in between.
      await pollGameStatus().catch(() => {});
      if (state.download !== run) return;
      update({ download: null, updateAvailable: false });
      syncPoller();
      for (const listener of endListeners) listener();
    },
    (e) => {
      if (state.download !== run) return;
      update({ download: null, downloadError: failureText(e, DOWNLOAD_FAILED_TEXT) });
      syncPoller();
    },
  );
}

// Joins the running download, or starts one; refused while an uninstall runs.
export function startDownload(channel: string | null | undefined): Promise<string> {
  if (state.download) return state.download;
  if (state.uninstall) return Promise.reject(UNINSTALL_RUNNING_TEXT);
  const run = downloadUpdate(channel);
  trackDownload(run, false);
  return run;
}

function trackUninstall<T>(run: Promise<T>) {
  update({ uninstall: run });
  const clear = () => {
    if (state.uninstall === run) update({ uninstall: null });
  };
  run.then(clear, clear);
}

// Runs one uninstall command; refused while a download or another uninstall runs.
export function startUninstall<T>(command: () => Promise<T>): Promise<T> {
  if (state.download) return Promise.reject(DOWNLOAD_RUNNING_TEXT);
  if (state.uninstall) return Promise.reject(UNINSTALL_ALREADY_RUNNING_TEXT);
  const run = command();
  trackUninstall(run);
  return run;
}

// Asks the launcher what game work runs, and follows a download or an uninstall that this page
// did not start (the page was reloaded, or opened anew, while it ran) as if it had started it.
export async function joinRunningGameWork(): Promise<void> {
  let now;
  try {
    now = await getGameWork();
  } catch {
    return;
  }
  if (now.run === null) return;
  if (now.work === 'download' && !state.download)
    trackDownload(waitForGameWork<string>(now.run), true);
  else if (now.work === 'uninstall' && !state.uninstall)
    trackUninstall(waitForGameWork<null>(now.run));
}

export function resetGameWorkForTests() {
  if (poller !== null) clearInterval(poller);
  poller = null;
  followers = 0;
  previous = null;
  endListeners.clear();
  state = INITIAL;
}
