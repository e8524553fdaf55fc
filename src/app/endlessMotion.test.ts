import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { endlessMotion } from './endlessMotion';

// A stand-in for one running animation of the document.
function animation(iterations: number, currentTime: number) {
  return {
    effect: { getTiming: () => ({ iterations }) },
    currentTime,
    playState: 'running' as AnimationPlayState,
    pause() {
      this.playState = 'paused';
    },
    play() {
      this.playState = 'running';
    },
  };
}

let now: number;
beforeEach(() => {
  now = 1_000;
  vi.spyOn(performance, 'now').mockImplementation(() => now);
});
afterEach(() => vi.restoreAllMocks());

describe('endlessMotion', () => {
  it('holds the endless animations while frames are paced and steps them by the time gone', () => {
    const pulse = animation(Infinity, 400);
    const entry = animation(1, 100);
    const running = [pulse, entry];
    const doc = { getAnimations: () => running } as unknown as Document;
    const motion = endlessMotion(doc);

    motion.step(true);
    expect([pulse.playState, entry.playState]).toEqual(['paused', 'running']);
    now += 250;
    motion.step(true);
    now += 250;
    motion.step(true);
    expect(pulse.currentTime).toBe(900);

    // A new one is held from the next frame on; one that ended is let go of.
    const ring = animation(Infinity, 0);
    running.splice(0, 1, ring);
    now += 250;
    motion.step(true);
    expect([ring.playState, ring.currentTime, pulse.currentTime]).toEqual(['paused', 0, 900]);

    // Cheap frames again: the animations run on their own.
    motion.step(false);
    expect(ring.playState).toBe('running');
  });

  it('lets every held animation run again when released', () => {
    const pulse = animation(Infinity, 0);
    const motion = endlessMotion({ getAnimations: () => [pulse] } as unknown as Document);
    motion.step(true);
    motion.release();
    expect(pulse.playState).toBe('running');
  });
});
