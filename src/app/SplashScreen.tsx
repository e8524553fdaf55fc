import { motion } from 'motion/react';
import { MARK_OUTLINE } from '../ui/ProductMark';

const PULSE = { duration: 2.2, repeat: Infinity, ease: 'easeInOut' } as const;

// Shown while a stored session is restored.
export function SplashScreen() {
  return (
    <div
      className="splash"
      style={{
        position: 'fixed',
        inset: 0,
        zIndex: 10,
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        gap: 18,
        pointerEvents: 'none',
      }}
    >
      <motion.svg
        width={44}
        height={44}
        viewBox="0 0 34 34"
        aria-hidden="true"
        animate={{ opacity: [0.4, 1, 0.4] }}
        transition={PULSE}
      >
        <path d={MARK_OUTLINE} fill="none" stroke="var(--brass)" strokeWidth={1.2} />
      </motion.svg>
      <div
        style={{
          fontFamily: 'var(--font-display)',
          fontSize: 13,
          letterSpacing: 8,
          color: 'var(--text-secondary)',
        }}
      >
        VELTRANE
      </div>
      <motion.div
        animate={{ opacity: [0.2, 0.7, 0.2] }}
        transition={PULSE}
        style={{
          fontFamily: 'var(--font-mono)',
          fontSize: 9,
          letterSpacing: 3,
          color: 'var(--text-dim)',
          textTransform: 'uppercase',
        }}
      >
        Establishing uplink
      </motion.div>
    </div>
  );
}
