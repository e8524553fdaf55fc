import { useEffect, useRef, useState } from 'react';
import { getDownloadProgress } from '../api/commands';
import type { DownloadProgress } from '../types';
import { formatBytes, formatEta } from './format';

export const PROGRESS_POLL_MS = 500;

const ZERO: DownloadProgress = { downloaded_bytes: 0, total_bytes: 0, files_done: 0, files_total: 0, percent: 0 };

// Polls get_download_progress every 500 ms while active and derives a smoothed speed and an ETA.
export function useDownloadProgress(active: boolean) {
  const [progress, setProgress] = useState<DownloadProgress>(ZERO);
  const [speed, setSpeed] = useState(0);
  const [eta, setEta] = useState('');
  const speedRef = useRef(0);

  useEffect(() => {
    if (!active) return;
    let previous = { bytes: 0, at: Date.now() };
    let alive = true;
    const tick = async () => {
      let reply: DownloadProgress;
      try {
        reply = await getDownloadProgress();
      } catch {
        return;
      }
      if (!alive) return;
      setProgress(reply);
      const now = Date.now();
      const elapsed = (now - previous.at) / 1000;
      if (elapsed > 0) {
        const instant = (reply.downloaded_bytes - previous.bytes) / elapsed;
        speedRef.current = speedRef.current * 0.3 + instant * 0.7;
        setSpeed(speedRef.current);
        if (instant > 0) {
          // Counters can run past their stated total; time left is then none, not negative.
          const remaining = Math.max(0, reply.total_bytes - reply.downloaded_bytes);
          setEta(formatEta(remaining / instant));
        }
      }
      previous = { bytes: reply.downloaded_bytes, at: now };
    };
    const timer = setInterval(() => void tick(), PROGRESS_POLL_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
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
