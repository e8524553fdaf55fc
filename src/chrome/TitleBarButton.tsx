import { type ReactNode, useState } from 'react';

export function TitleBarButton({
  onClick,
  label,
  isClose = false,
  children,
}: {
  onClick: () => void;
  label: string;
  isClose?: boolean;
  children: ReactNode;
}) {
  const [hover, setHover] = useState(false);
  const background = hover
    ? isClose
      ? 'rgba(255, 93, 110, 0.85)'
      : 'var(--brass-ghost)'
    : 'transparent';
  const color = hover ? (isClose ? '#fff' : 'var(--brass)') : 'var(--text-dim)';
  return (
    <button
      type="button"
      className="titlebar-button"
      aria-label={label}
      onClick={onClick}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
      style={{
        width: 46,
        height: '100%',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        background,
        color,
        border: 'none',
        cursor: 'pointer',
        transition: 'all 0.15s',
      }}
    >
      {children}
    </button>
  );
}
