import { AnimatePresence, motion } from 'motion/react';
import type { ReactNode } from 'react';
import './Collapsible.css';

// A block that grows from and shrinks to zero height as it comes and goes. `animateOnMount` also
// grows it when it is there from the first drawing; `collapseOnExit` off drops it at once.
// `className` adds the caller's classes for the block's own layout.
export function Collapsible({
  show,
  children,
  className,
  duration = 0.25,
  ease,
  animateOnMount = false,
  collapseOnExit = true,
}: {
  show: boolean;
  children: ReactNode;
  className?: string;
  duration?: number;
  ease?: [number, number, number, number];
  animateOnMount?: boolean;
  collapseOnExit?: boolean;
}) {
  return (
    <AnimatePresence initial={animateOnMount}>
      {show && (
        <motion.div
          initial={{ opacity: 0, height: 0 }}
          animate={{ opacity: 1, height: 'auto' }}
          exit={collapseOnExit ? { opacity: 0, height: 0 } : undefined}
          transition={ease === undefined ? { duration } : { duration, ease }}
          className={className === undefined ? 'collapsible' : `collapsible ${className}`}
        >
          {children}
        </motion.div>
      )}
    </AnimatePresence>
  );
}
