import { motion } from 'motion/react';

// Busy text that breathes while a command runs.
export function Pulsing({ children }: { children: string }) {
  return (
    <motion.span
      animate={{ opacity: [1, 0.4, 1] }}
      transition={{ duration: 1.5, repeat: Infinity }}
    >
      {children}
    </motion.span>
  );
}
