import { useEffect, useState } from 'react';
import { useCommand } from '../hooks/useCommand';
import { getAppVersion } from '../shell-api';
import { useOnline } from './useOnline';

export const CLOCK_REFRESH_MS = 30_000;

export const formatClock = (d: Date = new Date()) =>
  d.toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });

// The bottom bar: network state, launcher version and a clock.
export function StatusBar() {
  const online = useOnline();
  const app = useCommand(getAppVersion, []);
  const version = app.failed ? '?.?.?' : app.data === undefined ? '' : String(app.data);
  const [clock, setClock] = useState(() => formatClock());

  useEffect(() => {
    const timer = setInterval(() => setClock(formatClock()), CLOCK_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);

  return (
    <footer
      className="status-bar"
      style={{
        position: 'fixed',
        bottom: 0,
        left: 0,
        right: 0,
        height: 24,
        zIndex: 100,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'space-between',
        padding: '0 14px',
        borderTop: '1px solid var(--line)',
        background: 'linear-gradient(0deg, rgba(11, 15, 24, 0.9), rgba(11, 15, 24, 0.4))',
        fontFamily: 'var(--font-mono)',
        fontSize: 9,
        letterSpacing: 1.5,
        textTransform: 'uppercase',
        color: 'var(--text-dim)',
        userSelect: 'none',
      }}
    >
      <span style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        <span
          className={online ? 'status-dot pulse' : 'status-dot offline'}
          style={{ width: 5, height: 5 }}
          data-testid="statusbar-dot"
        />
        <span style={{ color: online ? 'var(--text-secondary)' : 'var(--danger)' }}>
          {online ? 'Online' : 'Offline'}
        </span>
      </span>
      <span>{version ? `Launcher v${version}` : ''}</span>
      <span style={{ color: 'var(--text-secondary)' }}>{clock}</span>
    </footer>
  );
}
