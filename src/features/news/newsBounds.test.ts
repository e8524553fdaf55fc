import { describe, expect, it } from 'vitest';
import type { NewsItem } from '../../shared/types';
import { boundNewsItem, cutNewsText, NEWS_BOUNDS } from './newsBounds';

describe('news bounds', () => {
  it.each([
    ['fits', 'abc', 3, 'abc'],
    ['cut', 'abcdef', 4, 'abc\u2026'],
    ['a surrogate pair across the cut stays out whole', 'ab\u{1F680}c', 4, 'ab\u2026'],
    ['a pair before the cut stays whole', 'a\u{1F680}bc', 4, 'a\u{1F680}\u2026'],
  ])('%s', (_label, text, max, cut) => {
    expect(cutNewsText(text, max)).toBe(cut);
  });

  it('cuts the title and body, and gives the rest their defaults past their bounds', () => {
    const past = (key: keyof typeof NEWS_BOUNDS) => 'x'.repeat(NEWS_BOUNDS[key] + 1);
    const item: NewsItem = {
      id: past('id'),
      title: past('title'),
      body: past('body'),
      category: past('category'),
      image_url: past('image_url'),
      published_at: past('published_at'),
    };
    expect(boundNewsItem(item)).toEqual({
      id: cutNewsText(item.id, NEWS_BOUNDS.id),
      title: cutNewsText(item.title, NEWS_BOUNDS.title),
      body: cutNewsText(item.body, NEWS_BOUNDS.body),
      category: 'announcement',
      image_url: null,
      published_at: '',
    });
    const fits = {
      ...item,
      id: 'a',
      title: 't',
      body: 'b',
      category: 'event',
      image_url: 'u',
      published_at: 'p',
    };
    expect(boundNewsItem(fits)).toEqual(fits);
  });
});
