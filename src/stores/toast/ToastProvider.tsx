import { AnimatePresence, motion } from 'motion/react';
import { type ReactNode, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { EASE_OUT_EXPO } from '../../shared/motion/easing';
import {
  DEFAULT_TOAST_DURATION_MS,
  MAX_TOASTS,
  type Toast,
  ToastContext,
  type ToastSeverity,
} from './toastContext';
import './ToastProvider.css';

// Short notifications: at most three shown (oldest first), each dismissed by its timer or a click.
export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const counter = useRef(0);
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());

  const dismiss = useCallback((id: string) => {
    setToasts((list) => list.filter((t) => t.id !== id));
    const pending = timers.current.get(id);
    if (pending !== undefined) clearTimeout(pending);
    timers.current.delete(id);
  }, []);

  const addToast = useCallback(
    (message: string, severity: ToastSeverity, duration: number = DEFAULT_TOAST_DURATION_MS) => {
      counter.current += 1;
      const toast: Toast = { id: `toast-${counter.current}`, message, severity, duration };
      setToasts((list) => [...list, toast].slice(-MAX_TOASTS));
      timers.current.set(
        toast.id,
        setTimeout(() => dismiss(toast.id), duration),
      );
    },
    [dismiss],
  );

  useEffect(() => {
    const pending = timers.current;
    return () => {
      pending.forEach((t) => clearTimeout(t));
      pending.clear();
    };
  }, []);

  const api = useMemo(() => ({ addToast }), [addToast]);

  return (
    <ToastContext.Provider value={api}>
      {children}
      <div className="toast-stack">
        <AnimatePresence initial={false}>
          {toasts.map((t) => (
            <motion.div
              key={t.id}
              role="status"
              data-severity={t.severity}
              layout
              initial={{ opacity: 0, x: 80 }}
              animate={{ opacity: 1, x: 0 }}
              exit={{ opacity: 0, x: 80 }}
              transition={{ duration: 0.25, ease: EASE_OUT_EXPO }}
              onClick={() => dismiss(t.id)}
              className="toast"
            >
              <span aria-hidden className="toast-dot" />
              <span>{t.message}</span>
            </motion.div>
          ))}
        </AnimatePresence>
      </div>
    </ToastContext.Provider>
  );
}
