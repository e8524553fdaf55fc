import { cleanup } from '@testing-library/react';
import { MotionGlobalConfig } from 'motion/react';
import { afterEach } from 'vitest';

// Animations end at once in tests, so exits and entries do not hold elements back.
MotionGlobalConfig.skipAnimations = true;

// jsdom has no media playback or 2D canvas; the page copes with both being absent.
HTMLMediaElement.prototype.play = function play() {
  return Promise.reject(new Error('no media playback in jsdom'));
};
HTMLMediaElement.prototype.pause = function pause() {};
HTMLCanvasElement.prototype.getContext = (() =>
  null) as typeof HTMLCanvasElement.prototype.getContext;

afterEach(() => {
  cleanup();
  localStorage.clear();
  delete window.__launcherBridge;
});
