import { motion } from 'motion/react';
import { useEffect, useRef, useState } from 'react';
import type { LaunchState } from './launchState';
import { burst, type Spark, stepSparks } from './sparks';
import './launchButton.css';

type Look = 'actionable' | 'downloading' | 'running';

const PRESENTATION: Record<LaunchState, { label: string; subtitle: string; look: Look }> = {
  not_installed: {
    label: 'DEPLOY',
    subtitle: 'Install the game to this machine',
    look: 'actionable',
  },
  installing: { label: 'DEPLOYING', subtitle: 'Downloading the game', look: 'downloading' },
  updating: { label: 'PATCHING', subtitle: 'Installing the update', look: 'downloading' },
  update_available: {
    label: 'UPDATE',
    subtitle: 'A new update is ready to install',
    look: 'actionable',
  },
  ready: {
    label: 'ENTER THE FRAY',
    subtitle: 'All systems nominal. Depart when ready.',
    look: 'actionable',
  },
  running: { label: 'IN FLIGHT', subtitle: 'The game is running', look: 'running' },
};

export function launchPresentation(state: LaunchState, progress: number) {
  const base = PRESENTATION[state];
  const finishing = base.look === 'downloading' && progress >= 100;
  return finishing
    ? { ...base, label: 'FINALIZING', subtitle: 'Verifying and installing files', finishing }
    : { ...base, finishing };
}

function Arrowhead({ color, filled }: { color: string; filled: boolean }) {
  return (
    <svg width={26} height={26} viewBox="0 0 34 34" aria-hidden="true" className="launch-arrowhead">
      <path
        d="M17 3 L31 29 L17 22.6 L3 29 Z"
        fill={filled ? color : 'none'}
        stroke={color}
        strokeWidth={1.6}
      />
    </svg>
  );
}

function SpinningRing() {
  return (
    <motion.svg
      width={26}
      height={26}
      viewBox="0 0 26 26"
      aria-label="finalizing"
      animate={{ rotate: 360 }}
      transition={{ duration: 1.1, repeat: Infinity, ease: 'linear' }}
    >
      <circle
        cx={13}
        cy={13}
        r={10}
        fill="none"
        stroke="var(--brass)"
        strokeWidth={1.5}
        strokeDasharray="4 3"
      />
    </motion.svg>
  );
}

// The one large button of the home view: installs, updates or starts the game by its state.
export function LaunchButton({
  state,
  onClick,
  progress = 0,
}: {
  state: LaunchState;
  onClick: () => void;
  progress?: number;
}) {
  const { label, subtitle, look, finishing } = launchPresentation(state, progress);
  const [hover, setHover] = useState(false);
  const sparks = useRef<Spark[]>([]);
  const [, redraw] = useState(0);
  const frame = useRef(0);
  const p = Math.min(100, Math.max(0, progress));

  useEffect(() => () => cancelAnimationFrame(frame.current), []);

  // Sparks advance once per display frame; no frame is requested once none is left.
  const step = () => {
    sparks.current = stepSparks(sparks.current);
    redraw((n) => n + 1);
    frame.current = sparks.current.length > 0 ? requestAnimationFrame(step) : 0;
  };

  const handleClick = () => {
    if (look !== 'actionable') return;
    sparks.current = [...sparks.current, ...burst()];
    if (frame.current === 0) frame.current = requestAnimationFrame(step);
    onClick();
  };

  return (
    <div className="launch-button-wrap" data-state={state} data-look={look}>
      <div className="launch-stage">
        <div
          className={`launch-glow${look === 'running' ? ' running' : ''}${
            look === 'actionable' && hover ? ' hovered' : ''
          }`}
        />
        {look === 'actionable' && <div className="launch-ring pulsing" />}
        <button
          type="button"
          className={`launch-button ${look}`}
          aria-disabled={look !== 'actionable'}
          onClick={handleClick}
          onMouseEnter={() => setHover(true)}
          onMouseLeave={() => setHover(false)}
        >
          <span className="launch-face">
            {look === 'downloading' && (
              <>
                <div className="launch-fill" style={{ width: `${p}%` }} />
                <div className="launch-band sweeping" />
              </>
            )}
            {look === 'actionable' && (
              <>
                <div className="launch-hazard" />
                <div className="launch-sheen" />
              </>
            )}
            <span className="launch-text">
              <span className={`launch-label${label.length > 9 ? ' long' : ''}`}>{label}</span>
              <span className="launch-subtitle">{subtitle}</span>
            </span>
            <span className="launch-indicator">
              {look === 'actionable' && <Arrowhead color="#1a1204" filled />}
              {look === 'running' && (
                <span className="launch-arrow-pulse">
                  <Arrowhead color="var(--success)" filled={false} />
                </span>
              )}
              {look === 'downloading' &&
                (finishing ? (
                  <SpinningRing />
                ) : (
                  <span data-testid="launch-percent">
                    <span className="launch-percent-value">{Math.floor(p + 0.5)}</span>
                    <span className="launch-percent-sign">%</span>
                  </span>
                ))}
            </span>
          </span>
        </button>
      </div>
      {sparks.current.map((s) => (
        <motion.span
          key={s.id}
          className="launch-spark"
          initial={{ opacity: 1, scale: 1 }}
          animate={{ opacity: 0, scale: 0 }}
          transition={{ duration: 0.6 }}
          style={{ left: `calc(50% + ${s.x * 3}px)`, top: `calc(50% + ${s.y * 3}px)` }}
        />
      ))}
    </div>
  );
}
