import { useEffect } from 'react';
import { followProgress, useGameWork } from '../../stores/gameWork/downloadTracker';
import { formatBytes } from '../../stores/gameWork/format';

// The download figures of the page's game-work store, kept polling every 500 ms while active. The
// store keeps the reading, the smoothed speed and the ETA across views.
export function useDownloadProgress(active: boolean) {
  const { progress, speed, eta } = useGameWork();

  useEffect(() => {
    if (!active) return;
    return followProgress();
  }, [active]);

  return {
    progress,
    speed,
    // A new download resets the counters between two readings, which makes the speed negative once.
    speedText: `${formatBytes(Math.max(0, speed))}/s`,
    eta,
    downloadedText: formatBytes(progress.downloaded_bytes),
    totalText: formatBytes(progress.total_bytes),
  };
}
