import { motion } from 'motion/react';
import { MARK_OUTLINE } from '../shared/ui/ProductMark';
import './SplashScreen.css';

const PULSE = { duration: 2.2, repeat: Infinity, ease: 'easeInOut' } as const;

// Shown while a stored session is restored.
export function SplashScreen() {
  return (
    <div className="splash">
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
      <div className="splash-name">VELTRANE</div>
      <motion.div
        animate={{ opacity: [0.2, 0.7, 0.2] }}
        transition={PULSE}
        className="splash-status"
      >
        Establishing uplink
      </motion.div>
    </div>
  );
}
