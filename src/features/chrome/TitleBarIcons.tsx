// Icons of the title bar's buttons, drawn in the current text colour.
import './TitleBarIcons.css';

export function UpdateIcon({ spinning, done }: { spinning: boolean; done: boolean }) {
  return (
    <svg
      className={done ? 'title-bar-icon-update title-bar-icon-done' : 'title-bar-icon-update'}
      width={12}
      height={12}
      viewBox="0 0 12 12"
      aria-hidden="true"
      data-spinning={spinning || undefined}
    >
      <path
        d="M10.5 6a4.5 4.5 0 1 1-1.32-3.18"
        fill="none"
        stroke="currentColor"
        strokeWidth={1.1}
      />
      <path d="M10.6 1.2v2.6H8" fill="none" stroke="currentColor" strokeWidth={1.1} />
    </svg>
  );
}

export function MusicIcon({ muted }: { muted: boolean }) {
  return (
    <svg width={13} height={12} viewBox="0 0 13 12" aria-hidden="true">
      <path
        d="M1 4.2h2.2L6.2 1.5v9L3.2 7.8H1z"
        fill="none"
        stroke="currentColor"
        strokeWidth={1}
        strokeLinejoin="round"
      />
      {muted ? (
        <path d="M8.5 4l3.5 4M12 4L8.5 8" fill="none" stroke="currentColor" strokeWidth={1} />
      ) : (
        <>
          <path
            d="M8.2 4.2a2.4 2.4 0 0 1 0 3.6"
            fill="none"
            stroke="currentColor"
            strokeWidth={1}
          />
          <path d="M9.9 2.5a4.8 4.8 0 0 1 0 7" fill="none" stroke="currentColor" strokeWidth={1} />
        </>
      )}
    </svg>
  );
}

export function MinimizeIcon() {
  return (
    <svg width={10} height={1} viewBox="0 0 10 1" aria-hidden="true">
      <rect width={10} height={1} fill="currentColor" />
    </svg>
  );
}

export function MaximizeIcon() {
  return (
    <svg width={10} height={10} viewBox="0 0 10 10" aria-hidden="true">
      <rect
        x={0.5}
        y={0.5}
        width={9}
        height={9}
        fill="none"
        stroke="currentColor"
        strokeWidth={1}
      />
    </svg>
  );
}

export function CloseIcon() {
  return (
    <svg width={10} height={10} viewBox="0 0 10 10" aria-hidden="true">
      <path d="M0.5 0.5l9 9M9.5 0.5l-9 9" fill="none" stroke="currentColor" strokeWidth={1} />
    </svg>
  );
}
