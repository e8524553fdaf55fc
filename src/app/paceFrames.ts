// The display frame that a drawing's steps are counted in when frames are left out.
export const DISPLAY_FRAME_MS = 1000 / 60;

// Runs `draw` on display frames while the page is shown, on every one where drawing is cheap, and
// otherwise so that drawing takes at most `share` of the page's time: each drawn frame's cost is
// measured (from the frame's start until the page runs again after it, which takes in the
// window's update), and the next one waits as long as that requires. Where a whole-window update
// is costly (software compositing) this gives a few frames a second instead of sixty. `draw` is
// told how many display frames the drawing stands for (1 when none was left out), so that what it
// animates keeps its speed, and whether frames are being left out. `request()` draws on the next frame (the pointer moved). A hidden page
// (the window minimised or covered) gets neither frames nor timers from here until it is shown.
export function paceFrames(draw: (frames: number, paced: boolean) => void, share: number) {
  let frame = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let measure: ReturnType<typeof setTimeout> | undefined;
  let stopped = false;
  let cost = 0;
  let lastDrawn = 0;

  const hidden = () => document.visibilityState === 'hidden';
  const cancel = () => {
    if (frame) cancelAnimationFrame(frame);
    clearTimeout(timer);
    clearTimeout(measure);
    frame = 0;
    timer = measure = undefined;
  };
  // Once the frame is drawn: how long to leave the next one waiting, from the frame's start.
  const measured = (start: number) => {
    measure = undefined;
    const sample = performance.now() - start;
    cost = cost === 0 ? sample : 0.75 * cost + 0.25 * sample;
    if (frame || stopped || hidden()) return;
    // A frame asked for now comes up to one display frame later.
    const wait = start + cost / share - DISPLAY_FRAME_MS - performance.now();
    clearTimeout(timer);
    if (wait <= 0) request();
    else
      timer = setTimeout(() => {
        timer = undefined;
        request();
      }, wait);
  };
  const onFrame = () => {
    frame = 0;
    const start = performance.now();
    const frames = lastDrawn ? Math.max(1, (start - lastDrawn) / DISPLAY_FRAME_MS) : 1;
    lastDrawn = start;
    draw(frames, cost / share > 2 * DISPLAY_FRAME_MS);
    clearTimeout(measure);
    measure = setTimeout(() => measured(start), 0);
  };
  function request() {
    if (stopped || frame || hidden()) return;
    clearTimeout(timer);
    timer = undefined;
    frame = requestAnimationFrame(onFrame);
  }
  const onVisibility = () => {
    if (!hidden()) return request();
    cancel();
    // Time spent hidden is not made up for when the page is shown again.
    lastDrawn = 0;
  };

  document.addEventListener('visibilitychange', onVisibility);
  request();
  return {
    request,
    stop() {
      stopped = true;
      cancel();
      document.removeEventListener('visibilitychange', onVisibility);
    },
  };
}
