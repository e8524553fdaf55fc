import { useEffect, useState } from 'react';
import { useCommand } from '../../shared/hooks/useCommand';
import { getAppVersion } from '../../shared/shell-api';
import { useOnline } from './useOnline';
import './StatusBar.css';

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
    <footer className="status-bar">
      <span className="status-bar-network">
        <span
          className={online ? 'status-dot pulse' : 'status-dot offline'}
          data-testid="statusbar-dot"
        />
        <span className={online ? 'status-bar-online' : 'status-bar-offline'}>
          {online ? 'Online' : 'Offline'}
        </span>
      </span>
      <span>{version ? `Launcher v${version}` : ''}</span>
      <span className="status-bar-clock">{clock}</span>
    </footer>
  );
}
