import type { NewsItem } from '../../shared/types';

// What the page lays out of one item. The native reader keeps an item to these sizes (in bytes
// there, so what it sends always fits these counts of UTF-16 units); the page holds the same
// bounds for whatever else reaches it, since a body of megabytes would hold the window for minutes.
// The title and the body are cut and end in "…"; the other texts, an identity, a category, an
// address and a date, would be other values when cut: one past its bound takes its default.
export const NEWS_BOUNDS = {
  id: 256,
  title: 1024,
  body: 64 * 1024,
  category: 64,
  image_url: 64 * 1024,
  published_at: 64,
} as const;

const ELLIPSIS = '\u2026';

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;

// `text` when it fits in `max` units; otherwise its start and "…", at most `max` units together,
// never half of a surrogate pair.
export function cutNewsText(text: string, max: number): string {
  if (text.length <= max) return text;
  let end = max - ELLIPSIS.length;
  if (end > 0 && isHighSurrogate(text.charCodeAt(end - 1))) end -= 1;
  return text.slice(0, end) + ELLIPSIS;
}

const within = (text: string, max: number) => text.length <= max;

export function boundNewsItem(item: NewsItem): NewsItem {
  const b = NEWS_BOUNDS;
  return {
    id: within(item.id, b.id) ? item.id : cutNewsText(item.id, b.id),
    title: cutNewsText(item.title, b.title),
    body: cutNewsText(item.body, b.body),
    category: within(item.category, b.category) ? item.category : 'announcement',
    image_url:
      typeof item.image_url === 'string' && within(item.image_url, b.image_url)
        ? item.image_url
        : null,
    published_at: within(item.published_at, b.published_at) ? item.published_at : '',
  };
}
