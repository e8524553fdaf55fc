import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  isMusicMuted,
  musicPlayerForTests,
  resetMusicForTests,
  setGameRunning,
  startMusic,
  subscribeMusicMuted,
  toggleMusicMuted,
} from './backgroundMusic';

beforeEach(() => resetMusicForTests());

describe('background music', () => {
  it.each([
    ['1', true],
    ['0', false],
    ['yes', false],
    [null, false],
  ])('reads %j under kess_music_muted as muted=%s', (stored, muted) => {
    if (stored !== null) localStorage.setItem('kess_music_muted', stored);
    resetMusicForTests();
    expect(isMusicMuted()).toBe(muted);
  });

  it('stores each toggle, tells subscribers, and applies a toggle made before the player exists', () => {
    const heard = vi.fn();
    const stop = subscribeMusicMuted(heard);
    toggleMusicMuted();
    expect(localStorage.getItem('kess_music_muted')).toBe('1');
    expect(heard).toHaveBeenCalledTimes(1);
    startMusic();
    const player = musicPlayerForTests()!;
    expect(player.muted).toBe(true);
    expect(player.loop).toBe(true);
    expect(player.volume).toBe(0.04);
    expect(player.src).toMatch(/launcher-theme.*\.mp3$/);
    stop();
    toggleMusicMuted();
    expect(localStorage.getItem('kess_music_muted')).toBe('0');
    expect(player.muted).toBe(false);
    expect(heard).toHaveBeenCalledTimes(1);
  });

  it('pauses while the game runs and plays again when it stops', () => {
    const play = vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
    const pause = vi.spyOn(HTMLMediaElement.prototype, 'pause');
    let paused = true;
    vi.spyOn(HTMLMediaElement.prototype, 'paused', 'get').mockImplementation(() => paused);
    play.mockImplementation(async () => void (paused = false));
    pause.mockImplementation(() => void (paused = true));

    startMusic();
    expect(play).toHaveBeenCalledTimes(1);
    setGameRunning(true);
    expect(pause).toHaveBeenCalledTimes(1);
    setGameRunning(true);
    expect(pause).toHaveBeenCalledTimes(1);
    setGameRunning(false);
    expect(play).toHaveBeenCalledTimes(2);
  });

  it('tries the start again on the first key or pointer press only', () => {
    const play = vi
      .spyOn(HTMLMediaElement.prototype, 'play')
      .mockRejectedValue(new Error('not allowed'));
    startMusic();
    startMusic();
    expect(play).toHaveBeenCalledTimes(1);
    window.dispatchEvent(new Event('keydown'));
    window.dispatchEvent(new Event('pointerdown'));
    expect(play).toHaveBeenCalledTimes(2);
  });

  it('falls back to a blob URL of the same asset when the direct URL fails to play', async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response('mp3 bytes'));
    const createUrl = vi.fn(() => 'blob:theme');
    URL.createObjectURL = createUrl;
    startMusic();
    const player = musicPlayerForTests()!;
    const direct = player.src;
    player.dispatchEvent(new Event('error'));
    await vi.waitFor(() => expect(player.src).toBe('blob:theme'));
    expect(fetchSpy).toHaveBeenCalledWith(new URL(direct).pathname);
  });
});
