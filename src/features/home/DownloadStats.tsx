import { useDownloadProgress } from './useDownloadProgress';
import './DownloadStats.css';

// One line of live download figures under the launch button.
export function DownloadStats({ active }: { active: boolean }) {
  const { progress, speedText, eta, downloadedText, totalText } = useDownloadProgress(active);
  return (
    <div className="download-stats">
      <span>
        <span className="download-stats-figure">{progress.files_done}</span> /{' '}
        {progress.files_total} files
      </span>
      <span>
        <span className="download-stats-figure">{downloadedText}</span> / {totalText}
      </span>
      <span className="download-stats-speed">{speedText}</span>
      {eta !== '' ? (
        <span>
          ETA <span className="download-stats-figure">{eta}</span>
        </span>
      ) : (
        <span />
      )}
    </div>
  );
}
