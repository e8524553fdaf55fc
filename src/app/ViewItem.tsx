import { usePresence } from 'motion/react';
import { useLayoutEffect, useRef, type ReactNode } from 'react';
import { EASE_OUT_EXPO } from '../shared/motion/easing';

const HALF_MS = 300;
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

// Plays one half and calls `done` once, when its animation reports it has finished or when its time
// is up by the clock, whichever comes first: a page whose frames come late or not at all (a slow
// window update, a paused timeline) still changes its view on time. Returns the cancel for the
// item's cleanup. The half runs on the document timeline from this moment rather than from the
// next display frame, which with software compositing can come 100 ms or more late: its values
// follow the clock, not the frames that get drawn. The timeline's own time is that of its last
// update, on a page at rest long past, so the start is the clock's time (the timeline counts from
// the same origin) and the fill holds the first keyframe until the timeline reaches it.
function runHalf(
  el: HTMLElement,
  keyframes: Keyframe[],
  fill: FillMode,
  done: (animation: Animation) => void,
) {
  const animation = el.animate(keyframes, { ...timing, fill });
  animation.startTime = performance.now();
  let ended = false;
  const end = () => {
    if (ended) return;
    ended = true;
    clearTimeout(deadline);
    done(animation);
  };
  const deadline = setTimeout(end, HALF_MS);
  // A cancelled animation rejects its promise; the cleanup below has already ended it then.
  animation.finished.then(end, () => {});
  return () => {
    ended = true;
    clearTimeout(deadline);
    animation.cancel();
  };
}

// One keyed item of the view area (a child of AnimatePresence in "wait" mode): it enters when
// mounted and, once removed, fades out before AnimatePresence mounts the next one.
export function ViewItem({ viewKey, children }: { viewKey: string; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  const [isPresent, safeToRemove] = usePresence();
  // The parent may render again during the exit with a new callback; the exit must not restart, so
  // the callback is read through a ref. It is set in this commit, before the exit below starts:
  // set after the paint (a passive effect), a late effect left the first render's empty callback
  // to the exit's end, and the item never went.
  const remove = useRef(safeToRemove);
  useLayoutEffect(() => {
    remove.current = safeToRemove;
  });

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el?.animate) return;
    // At its time the entry goes to its end, so that the view shows even with no frames.
    return runHalf(el, ENTER, 'backwards', (entry) => entry.finish());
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
    return runHalf(el, EXIT, 'both', () => remove.current?.());
  }, [isPresent]);

  return (
    <div ref={ref} data-view={viewKey} className="launcher-app-view">
      {children}
    </div>
  );
}
