// The page's endless animations (the status dot's pulse, the launch ring, the light band, busy
// labels) run on their own on every display frame while window updates are cheap. Where they are
// costly (software compositing), each change of one of them is a window update of its own, so
// they are held instead and stepped on together with the starfield's frames, which repaint the
// whole window anyway: the same motion, at the starfield's rate. Returns `step` (call it on each
// drawn frame, telling whether display frames are being left out) and `release`.
export function endlessMotion(doc: Document = document) {
  let held = new Set<Animation>();
  let last = 0;

  const endless = () =>
    doc.getAnimations().filter((a) => a.effect?.getTiming().iterations === Infinity);
  const release = () => {
    for (const a of held) if (a.playState === 'paused') a.play();
    held = new Set();
    last = 0;
  };

  return {
    step(paced: boolean) {
      if (!paced) return release();
      const now = performance.now();
      const elapsed = last ? now - last : 0;
      last = now;
      const next = new Set<Animation>();
      for (const a of endless()) {
        next.add(a);
        if (!held.has(a)) a.pause();
        else if (a.playState === 'paused') a.currentTime = Number(a.currentTime ?? 0) + elapsed;
      }
      // Animations that ended (their element went, their class changed) are forgotten.
      held = next;
    },
    release,
  };
}
