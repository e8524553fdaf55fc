import { useDownloadProgress } from './useDownloadProgress';

const secondary = { color: 'var(--text-secondary)' };

// One line of live download figures under the launch button.
export function DownloadStats({ active }: { active: boolean }) {
  const { progress, speedText, eta, downloadedText, totalText } = useDownloadProgress(active);
  return (
    <div
      className="download-stats"
      style={{
        display: 'flex',
        justifyContent: 'space-between',
        gap: 12,
        paddingTop: 10,
        borderTop: '1px solid var(--line)',
        fontFamily: 'var(--font-mono)',
        fontSize: 10,
        textTransform: 'uppercase',
        color: 'var(--text-dim)',
        letterSpacing: 1,
      }}
    >
      <span>
        <span style={secondary}>{progress.files_done}</span> / {progress.files_total} files
      </span>
      <span>
        <span style={secondary}>{downloadedText}</span> / {totalText}
      </span>
      <span style={{ color: 'var(--holo)' }}>{speedText}</span>
      {eta !== '' ? (
        <span>
          ETA <span style={secondary}>{eta}</span>
        </span>
      ) : (
        <span />
      )}
    </div>
  );
}
