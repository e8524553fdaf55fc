import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DISPLAY_FRAME_MS, paceFrames } from './paceFrames';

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

// The page's clock, moved by hand: display frames come every DISPLAY_FRAME_MS, and each drawing
// takes `drawMs` of it (as the window's update after it would).
let now: number;
let drawMs: number;
const drawing = () => vi.fn((_frames: number) => void (now += drawMs));
// Runs `count` display frames.
const runFrames = (count: number) => {
  for (let i = 0; i < count; i++) {
    frame();
    vi.advanceTimersByTime(0); // the page runs again after the frame
    now += DISPLAY_FRAME_MS;
    vi.advanceTimersByTime(DISPLAY_FRAME_MS);
  }
};

describe('paceFrames', () => {
  beforeEach(() => {
    now = 1_000;
    drawMs = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => now);
  });

  it('draws on every display frame while drawing is cheap', () => {
    drawMs = 2;
    const draw = drawing();
    const pacer = paceFrames(draw, 0.25);
    runFrames(60);
    expect(draw).toHaveBeenCalledTimes(60);
    expect(draw.mock.calls.every(([frames]) => frames < 1.2)).toBe(true);
    pacer.stop();
  });

  it('leaves frames out where drawing is costly, counting them in what it draws', () => {
    drawMs = 40;
    const draw = drawing();
    const pacer = paceFrames(draw, 0.25);
    const start = now;
    runFrames(360);
    const elapsed = now - start;
    const drawn = draw.mock.calls.length;
    // At most a quarter of the time in drawing: one frame in about 160 ms.
    expect(drawn * drawMs).toBeLessThanOrEqual(0.27 * elapsed);
    expect(drawn * drawMs).toBeGreaterThanOrEqual(0.2 * elapsed);
    const counted = draw.mock.calls.reduce((sum, [frames]) => sum + frames, 0);
    expect(Math.abs(counted - elapsed / DISPLAY_FRAME_MS)).toBeLessThan(20);
    pacer.stop();
  });

  it('draws on the next display frame after a request, once for many requests', () => {
    drawMs = 200;
    const draw = drawing();
    const pacer = paceFrames(draw, 0.25);
    runFrames(3);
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
    const pacer = paceFrames(draw, 0.25);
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
    const pacer = paceFrames(draw, 0.25);
    frame();
    pacer.stop();
    pacer.request();
    setVisibility('visible');
    expect(waiting.size).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });
});
