import { setThemeSource } from './themeSource';

// The page-wide theme music: one looping player, silent while the game runs, muted from the title
// bar with the choice kept in local storage.

const MUTE_KEY = 'kess_music_muted';
export const MUSIC_VOLUME = 0.04;

function readMuted(): boolean {
  try {
    return localStorage.getItem(MUTE_KEY) === '1';
  } catch {
    return false;
  }
}

let player: HTMLAudioElement | null = null;
let muted = readMuted();
let gameRunning = false;
const subscribers = new Set<() => void>();
let firstInputListener: (() => void) | null = null;

function stopFirstInputListener(): void {
  if (!firstInputListener) return;
  window.removeEventListener('pointerdown', firstInputListener);
  window.removeEventListener('keydown', firstInputListener);
  firstInputListener = null;
}

function applyPlayRule(): void {
  if (!player) return;
  player.muted = muted;
  const wanted = !muted && !gameRunning;
  if (wanted && player.paused) {
    try {
      void player.play()?.catch(() => {});
    } catch {
      // a refused start is retried on the next input or state change
    }
  } else if (!wanted && !player.paused) {
    player.pause();
  }
}

export function startMusic(): void {
  if (player) return;
  player = new Audio();
  player.loop = true;
  player.volume = MUSIC_VOLUME;
  setThemeSource(player, applyPlayRule);
  applyPlayRule();
  // A start refused before any user input is tried again on the first press.
  firstInputListener = () => {
    stopFirstInputListener();
    applyPlayRule();
  };
  window.addEventListener('pointerdown', firstInputListener);
  window.addEventListener('keydown', firstInputListener);
}

export function setGameRunning(running: boolean): void {
  if (running === gameRunning) return;
  gameRunning = running;
  applyPlayRule();
}

export function isMusicMuted(): boolean {
  return muted;
}

export function toggleMusicMuted(): void {
  muted = !muted;
  try {
    localStorage.setItem(MUTE_KEY, muted ? '1' : '0');
  } catch {
    // the choice then lasts for this page only
  }
  applyPlayRule();
  subscribers.forEach((fn) => fn());
}

export function subscribeMusicMuted(fn: () => void): () => void {
  subscribers.add(fn);
  return () => {
    subscribers.delete(fn);
  };
}

// For tests: the player, and a fresh module state read from local storage.
export function musicPlayerForTests(): HTMLAudioElement | null {
  return player;
}
export function resetMusicForTests(): void {
  stopFirstInputListener();
  player?.pause();
  player = null;
  muted = readMuted();
  gameRunning = false;
  subscribers.clear();
}
