import { usePresence } from 'motion/react';
import { useEffect, useLayoutEffect, useRef, type ReactNode } from 'react';
import { EASE_OUT_EXPO } from '../motion/easing';

const HALF_MS = 300;
// Past 60 % of its time the exit moves the view by under half a pixel and 1.2 % of its opacity
// (the curve is at 98.8 %). It holds still there, so that it asks for no display frame before the
// item's removal: with software compositing a window update can take 100 ms or more, and the
// removal's timer would otherwise wait for one begun just before it.
const EXIT_HOLD_FROM_MS = 180;
// From 230 ms the entry's opacity is its end's in 8 bits (under half a step left) and its offset
// under 0.08 px, so it goes to its end there: the frame that draws the view in place is then not
// one begun after the half's very end (a window update takes 20-40 ms, more under load). The
// incoming view's own entrance keeps frames coming.
const ENTRY_END_FROM_MS = 230;
const timing: KeyframeAnimationOptions = {
  duration: HALF_MS,
  easing: `cubic-bezier(${EASE_OUT_EXPO.join(', ')})`,
};
const ENTER: Keyframe[] = [
  { opacity: 0, transform: 'translateX(40px)' },
  { opacity: 1, transform: 'translateX(0)' },
];
const EXIT: Keyframe[] = [
  { opacity: 1, transform: 'translateX(0)' },
  { opacity: 0, transform: 'translateX(-40px)' },
];

// Runs a half on the document timeline from this moment rather than from the next display frame:
// with software compositing a frame can come 100 ms or more late, and the half would start (and
// end) that much later. The values then follow the clock, not the frames that get drawn. The
// timeline's own time is that of its last update, which on a page at rest can be long past, so
// the start is the clock's time (the timeline counts from the same origin) and the fill holds
// the first keyframe until the timeline reaches it.
function runHalf(el: HTMLElement, keyframes: Keyframe[], fill: FillMode) {
  const animation = el.animate(keyframes, { ...timing, fill });
  animation.startTime = performance.now();
  return animation;
}

// One keyed item of the view area (a child of AnimatePresence in "wait" mode): it enters when
// mounted and, once removed, fades out before AnimatePresence mounts the next one. Its exit ends
// when the half's time is up, by a timer, not on the display frame that reports it finished,
// which under load arrives a slow update later.
export function ViewItem({ viewKey, children }: { viewKey: string; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  const [isPresent, safeToRemove] = usePresence();
  // The parent may render again during the exit with a new callback; the exit must not restart.
  const remove = useRef(safeToRemove);
  useEffect(() => {
    remove.current = safeToRemove;
  });

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el?.animate) return;
    const entry = runHalf(el, ENTER, 'backwards');
    const end = setTimeout(() => entry.finish(), ENTRY_END_FROM_MS);
    return () => {
      clearTimeout(end);
      entry.cancel();
    };
  }, []);

  // In the commit, not after the next paint: a passive effect would start the exit one slow frame
  // after the click.
  useLayoutEffect(() => {
    if (isPresent) return;
    const el = ref.current;
    // Without the animation API the item goes at once, though not within this commit:
    // AnimatePresence takes note of its leaving children in its own effect, after this one.
    if (!el?.animate) {
      queueMicrotask(() => remove.current?.());
      return;
    }
    const exit = runHalf(el, EXIT, 'both');
    // The held point is set, not taken from the timeline, which may not have moved since the start.
    const hold = setTimeout(() => {
      exit.pause();
      exit.currentTime = EXIT_HOLD_FROM_MS;
    }, EXIT_HOLD_FROM_MS);
    const timer = setTimeout(() => remove.current?.(), HALF_MS);
    return () => {
      clearTimeout(hold);
      clearTimeout(timer);
      exit.cancel();
    };
  }, [isPresent]);

  return (
    <div ref={ref} data-view={viewKey} className="launcher-app-view">
      {children}
    </div>
  );
}
