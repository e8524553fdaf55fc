// Runs `draw` on display frames, at most once per `intervalMs` while nothing asks for more, on the
// next frame after `request()` (the pointer moved), and never while the page is hidden (the window
// is minimised or covered): a hidden page gets neither frames nor timers from here until it is
// shown again. Returns `request` and `stop`.
export function paceFrames(draw: () => void, intervalMs: number) {
  let frame = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let stopped = false;

  const hidden = () => document.visibilityState === 'hidden';
  const cancel = () => {
    if (frame) cancelAnimationFrame(frame);
    clearTimeout(timer);
    frame = 0;
    timer = undefined;
  };
  const onFrame = () => {
    frame = 0;
    draw();
    clearTimeout(timer);
    timer = setTimeout(() => {
      timer = undefined;
      request();
    }, intervalMs);
  };
  function request() {
    if (stopped || frame || hidden()) return;
    frame = requestAnimationFrame(onFrame);
  }
  const onVisibility = () => (hidden() ? cancel() : request());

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
