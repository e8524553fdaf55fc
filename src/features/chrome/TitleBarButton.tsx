import type { ReactNode } from 'react';
import './TitleBarButton.css';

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
  return (
    <button
      type="button"
      className={isClose ? 'title-bar-button title-bar-button-close' : 'title-bar-button'}
      aria-label={label}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
