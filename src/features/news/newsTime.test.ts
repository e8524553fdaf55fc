import { describe, expect, it } from 'vitest';
import { formatRelativeTime, isFreshNews } from './newsTime';

const HOUR = 3_600_000;
const now = new Date(2026, 5, 15, 12, 0, 0).getTime(); // local time, mid-year
const ago = (ms: number) => new Date(now - ms).toISOString();

describe('news times', () => {
  it.each([
    ['30 minutes ago', ago(0.5 * HOUR), 'Just now', true],
    ['in the future', ago(-2 * HOUR), 'Just now', true],
    ['5 hours ago', ago(5 * HOUR), '5h ago', true],
    ['23.9 hours ago', ago(23.9 * HOUR), '23h ago', true],
    ['exactly a day ago', ago(24 * HOUR), 'Yesterday', false],
    ['47 hours ago', ago(47 * HOUR), 'Yesterday', false],
    ['48 hours ago', ago(48 * HOUR), 'Jun 13', false],
    ['an earlier year', new Date(2024, 2, 4, 10, 0).toISOString(), 'Mar 4, 2024', false],
    ['an unreadable date', 'soon', '', false],
    ['no date', '', '', false],
  ])('%s', (_label, published, text, fresh) => {
    expect(formatRelativeTime(published, now)).toBe(text);
    expect(isFreshNews(published, now)).toBe(fresh);
  });
});
