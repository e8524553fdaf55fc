import { describe, expect, it } from 'vitest';
import { formatBytes, formatEta } from './format';

describe('formatBytes', () => {
  it.each([
    [0, '0 B'],
    [512, '512 B'],
    [0.5, '0.5 B'],
    [0.7, '0.7 B'],
    [1023.96, '1024 B'],
    [1280, '1.3 KB'],
    [1536, '1.5 KB'],
    [1048576, '1 MB'],
    [1610612736, '1.5 GB'],
    [1024 ** 4, '1024 GB'],
    [2 * 1024 ** 4, '2048 GB'],
  ])('%d bytes read %s', (n, text) => {
    expect(formatBytes(n)).toBe(text);
  });
});

describe('formatEta', () => {
  it.each([
    [0, '0s'],
    [42.1, '43s'],
    [59, '59s'],
    [60, '1m 0s'],
    [125, '2m 5s'],
    [3599, '59m 59s'],
    [3600, '1h 0m'],
    [7300, '2h 1m'],
  ])('%d seconds read %s', (p, text) => {
    expect(formatEta(p)).toBe(text);
  });
});
