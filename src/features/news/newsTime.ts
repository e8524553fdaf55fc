const HOUR_MS = 3_600_000;
const DAY_MS = 86_400_000;

// Published times come as ISO 8601 texts; an unreadable one gives NaN.
const publishedMs = (publishedAt: string) => (publishedAt ? Date.parse(publishedAt) : NaN);

// True for items younger than a day (or dated in the future); false when the date cannot be read.
export function isFreshNews(publishedAt: string, now: number = Date.now()): boolean {
  const t = publishedMs(publishedAt);
  if (Number.isNaN(t)) return false;
  return now - t < DAY_MS;
}

// "Just now", "5h ago", "Yesterday", or the short date ("Mar 4", with ", 2024" in another year).
// An unreadable date gives an empty text.
export function formatRelativeTime(publishedAt: string, now: number = Date.now()): string {
  const t = publishedMs(publishedAt);
  if (Number.isNaN(t)) return '';
  const h = Math.floor((now - t) / HOUR_MS);
  if (h < 1) return 'Just now';
  if (h < 24) return `${h}h ago`;
  if (h < 48) return 'Yesterday';
  const date = new Date(t);
  const sameYear = date.getFullYear() === new Date(now).getFullYear();
  return date.toLocaleDateString(
    'en-US',
    sameYear
      ? { month: 'short', day: 'numeric' }
      : { month: 'short', day: 'numeric', year: 'numeric' },
  );
}
