import { motion } from 'motion/react';
import type { ReactNode } from 'react';

// The red notice that says what went wrong; `fade` lets it fade in and out inside an
// AnimatePresence. `className` adds the caller's classes for its place in a layout.
export function ErrorNotice({
  children,
  className,
  fade = false,
}: {
  children: ReactNode;
  className?: string;
  fade?: boolean;
}) {
  const motionProps = fade
    ? {
        initial: { opacity: 0 },
        animate: { opacity: 1 },
        exit: { opacity: 0 },
        transition: { duration: 0.2 },
      }
    : {};
  return (
    <motion.div
      className={className === undefined ? 'error-banner' : `error-banner ${className}`}
      role="alert"
      {...motionProps}
    >
      {children}
    </motion.div>
  );
}
