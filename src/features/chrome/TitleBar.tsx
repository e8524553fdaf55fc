import { useEffect, useRef, useState } from 'react';
import {
  isMusicMuted,
  subscribeMusicMuted,
  toggleMusicMuted,
} from '../../stores/music/backgroundMusic';
import { runSelfUpdate, type SelfUpdateStatus } from '../../stores/selfUpdate/runSelfUpdate';
import {
  closeWindow,
  DRAG_REGION_ATTRIBUTE,
  minimizeWindow,
  toggleMaximizeWindow,
} from '../../shared/shell-api';
import { TitleBarButton } from './TitleBarButton';
import { CloseIcon, MaximizeIcon, MinimizeIcon, MusicIcon, UpdateIcon } from './TitleBarIcons';
import { useOnline } from './useOnline';
import './TitleBar.css';

export const UPDATE_STATUS_RESET_MS = 2_500;

const drag = { [DRAG_REGION_ATTRIBUTE]: '' };

function updateLabel(status: SelfUpdateStatus): string {
  if (status === 'downloading' || status === 'restarting') return 'installing launcher update';
  if (status === 'uptodate') return 'launcher is up to date';
  return 'check for launcher updates';
}

const ignore = (p: Promise<unknown>) => void p.catch(() => {});

// The page-drawn window chrome along the top edge.
export function TitleBar() {
  const online = useOnline();
  const [muted, setMuted] = useState(isMusicMuted);
  const [status, setStatus] = useState<SelfUpdateStatus>('idle');
  const statusRef = useRef(status);
  statusRef.current = status;
  const resetTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => subscribeMusicMuted(() => setMuted(isMusicMuted())), []);
  useEffect(
    () => () => {
      if (resetTimer.current !== null) clearTimeout(resetTimer.current);
    },
    [],
  );

  const checkForLauncherUpdate = () => {
    void runSelfUpdate(setStatus).then(() => {
      if (resetTimer.current !== null) clearTimeout(resetTimer.current);
      resetTimer.current = setTimeout(() => {
        resetTimer.current = null;
        setStatus((s) => (s === 'uptodate' || s === 'error' ? 'idle' : s));
      }, UPDATE_STATUS_RESET_MS);
    });
  };

  const spinning = status === 'checking' || status === 'downloading' || status === 'restarting';

  return (
    <header className="title-bar" {...drag}>
      <div className="title-bar-brand" {...drag}>
        <svg width={14} height={14} viewBox="0 0 14 14" aria-hidden="true">
          <path
            d="M7 1 L13 12 L7 9.4 L1 12 Z"
            fill="none"
            stroke="var(--brass)"
            strokeWidth={1.1}
            strokeLinejoin="miter"
          />
        </svg>
        <span className="title-bar-name" {...drag}>
          Veltrane
        </span>
      </div>
      <div className="title-bar-status" {...drag}>
        <span className={online ? 'status-dot' : 'status-dot offline'} data-testid="titlebar-dot" />
      </div>
      <div className="title-bar-controls">
        <TitleBarButton onClick={checkForLauncherUpdate} label={updateLabel(status)}>
          <UpdateIcon spinning={spinning} done={status === 'uptodate'} />
        </TitleBarButton>
        <TitleBarButton onClick={toggleMusicMuted} label={muted ? 'unmute music' : 'mute music'}>
          <MusicIcon muted={muted} />
        </TitleBarButton>
        <TitleBarButton onClick={() => ignore(minimizeWindow())} label="minimize">
          <MinimizeIcon />
        </TitleBarButton>
        <TitleBarButton onClick={() => ignore(toggleMaximizeWindow())} label="maximize">
          <MaximizeIcon />
        </TitleBarButton>
        <TitleBarButton onClick={() => ignore(closeWindow())} label="close" isClose>
          <CloseIcon />
        </TitleBarButton>
      </div>
    </header>
  );
}
