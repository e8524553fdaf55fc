const UNITS = ['B', 'KB', 'MB', 'GB'];

// A byte count as text: one decimal at most, in B, KB, MB or GB (1 TiB and more stay in GB).
export function formatBytes(n: number): string {
  if (n === 0) return '0 B';
  const index = Math.min(3, Math.max(0, Math.floor(Math.log(n) / Math.log(1024))));
  const value = Math.round((n / 1024 ** index) * 10) / 10;
  return `${value} ${UNITS[index]}`;
}

// Seconds left as text: "43s", "2m 5s" or "2h 1m".
export function formatEta(p: number): string {
  if (p < 60) return `${Math.ceil(p)}s`;
  if (p < 3600) return `${Math.floor(p / 60)}m ${Math.ceil(p % 60)}s`;
  return `${Math.floor(p / 3600)}h ${Math.floor((p % 3600) / 60)}m`;
}
