import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { paceFrames } from './paceFrames';

// Display frames by hand: `frame()` runs the callbacks waiting for the next one.
let waiting: Map<number, FrameRequestCallback>;
let nextId: number;
const frame = () => {
  const due = [...waiting.values()];
  waiting.clear();
  for (const cb of due) cb(performance.now());
};
let visibility: DocumentVisibilityState;
const setVisibility = (v: DocumentVisibilityState) => {
  visibility = v;
  document.dispatchEvent(new Event('visibilitychange'));
};

beforeEach(() => {
  vi.useFakeTimers();
  waiting = new Map();
  nextId = 1;
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => {
    waiting.set(nextId, cb);
    return nextId++;
  });
  vi.stubGlobal('cancelAnimationFrame', (id: number) => waiting.delete(id));
  visibility = 'visible';
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

// Runs `frames` display frames spread over `ms` milliseconds.
const runFor = (ms: number, frames: number) => {
  for (let i = 0; i < frames; i++) {
    vi.advanceTimersByTime(ms / frames);
    frame();
  }
};

describe('paceFrames', () => {
  it('draws at rest at most once per interval, however many display frames come', () => {
    const draw = vi.fn();
    const pacer = paceFrames(draw, 300);
    runFor(3_000, 180); // 60 display frames a second
    expect(draw.mock.calls.length).toBeGreaterThanOrEqual(9);
    expect(draw.mock.calls.length).toBeLessThanOrEqual(11);
    pacer.stop();
  });

  it('draws on the next display frame after a request, once for many requests', () => {
    const draw = vi.fn();
    const pacer = paceFrames(draw, 300);
    frame();
    expect(draw).toHaveBeenCalledTimes(1);
    pacer.request();
    pacer.request();
    frame();
    expect(draw).toHaveBeenCalledTimes(2);
    frame();
    expect(draw).toHaveBeenCalledTimes(2);
    pacer.stop();
  });

  it('asks for no frame and keeps no timer while the page is hidden, and draws again when shown', () => {
    const draw = vi.fn();
    const pacer = paceFrames(draw, 300);
    frame();
    setVisibility('hidden');
    expect(waiting.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
    pacer.request(); // a pointer move over a hidden window
    vi.advanceTimersByTime(5_000);
    expect(waiting.size).toBe(0);
    setVisibility('visible');
    frame();
    expect(draw).toHaveBeenCalledTimes(2);
    pacer.stop();
  });

  it('leaves nothing behind once stopped', () => {
    const draw = vi.fn();
    const pacer = paceFrames(draw, 300);
    frame();
    pacer.stop();
    pacer.request();
    setVisibility('visible');
    expect(waiting.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });
});
