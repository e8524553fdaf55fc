import { createContext, useContext } from 'react';

export type ToastSeverity = 'info' | 'success' | 'warning' | 'error';

export interface Toast {
  id: string;
  message: string;
  severity: ToastSeverity;
  duration: number;
}

export const DEFAULT_TOAST_DURATION_MS = 4_000;
export const MAX_TOASTS = 3;

export interface ToastApi {
  addToast: (message: string, severity: ToastSeverity, duration?: number) => void;
}

export const ToastContext = createContext<ToastApi | null>(null);

export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (!api) throw new Error('useToast must be used within a <ToastProvider>');
  return api;
}
