import { AnimatePresence, motion } from 'motion/react';
import { type ReactNode, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { EASE_OUT_EXPO } from '../motion/easing';
import {
  DEFAULT_TOAST_DURATION_MS,
  MAX_TOASTS,
  type Toast,
  ToastContext,
  type ToastSeverity,
} from './toastContext';

const SEVERITY_LOOK: Record<ToastSeverity, { color: string; background: string; border: string }> =
  {
    info: {
      color: 'var(--cyan)',
      background: 'rgba(0, 180, 216, 0.12)',
      border: 'rgba(0, 180, 216, 0.3)',
    },
    success: {
      color: 'var(--success)',
      background: 'rgba(0, 230, 138, 0.12)',
      border: 'rgba(0, 230, 138, 0.3)',
    },
    warning: {
      color: 'var(--orange)',
      background: 'rgba(255, 107, 53, 0.12)',
      border: 'rgba(255, 107, 53, 0.3)',
    },
    error: {
      color: 'var(--danger)',
      background: 'rgba(255, 59, 92, 0.12)',
      border: 'rgba(255, 59, 92, 0.3)',
    },
  };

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
      <div
        className="toast-stack"
        style={{
          position: 'fixed',
          top: 44,
          right: 16,
          zIndex: 300,
          display: 'flex',
          flexDirection: 'column',
          gap: 8,
          pointerEvents: 'none',
        }}
      >
        <AnimatePresence initial={false}>
          {toasts.map((t) => {
            const look = SEVERITY_LOOK[t.severity];
            return (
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
                style={{
                  pointerEvents: 'auto',
                  cursor: 'pointer',
                  display: 'flex',
                  alignItems: 'center',
                  gap: 8,
                  padding: '8px 16px',
                  minWidth: 220,
                  maxWidth: 340,
                  fontFamily: 'var(--font-body)',
                  fontSize: 12,
                  borderRadius: 'var(--radius-sm)',
                  backdropFilter: 'blur(16px)',
                  WebkitBackdropFilter: 'blur(16px)',
                  color: look.color,
                  background: look.background,
                  border: `1px solid ${look.border}`,
                }}
              >
                <span
                  aria-hidden
                  style={{
                    width: 4,
                    height: 4,
                    borderRadius: '50%',
                    background: look.color,
                    flexShrink: 0,
                  }}
                />
                <span>{t.message}</span>
              </motion.div>
            );
          })}
        </AnimatePresence>
      </div>
    </ToastContext.Provider>
  );
}
