import { useEffect, useRef } from 'react';
import type { AppView } from '../shared/types';

// Page-wide keys, listened to on the window so they act wherever the focus is: Escape leaves the
// settings view; Ctrl+, (or Meta+,) opens it for a signed-in player.
export function useShortcuts(
  view: AppView,
  signedIn: boolean,
  setView: (v: AppView) => void,
): void {
  const current = useRef({ view, signedIn, setView });
  current.current = { view, signedIn, setView };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const { view: v, signedIn: s, setView: set } = current.current;
      if (e.key === 'Escape' && v === 'settings') {
        set('home');
      } else if (e.key === ',' && (e.ctrlKey || e.metaKey) && s && v !== 'settings') {
        e.preventDefault();
        set('settings');
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
