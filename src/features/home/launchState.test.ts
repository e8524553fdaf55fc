import { describe, expect, it } from 'vitest';
import { launchState } from './launchState';

describe('launchState', () => {
  // running, installed, downloading, update flag
  it.each([
    [true, true, true, true, 'running'],
    [true, false, false, false, 'running'],
    [false, false, true, false, 'installing'],
    [false, false, true, true, 'installing'],
    [false, true, true, false, 'updating'],
    [false, true, false, true, 'update_available'],
    [false, false, false, true, 'not_installed'],
    [false, true, false, false, 'ready'],
    [false, false, false, false, 'not_installed'],
  ] as const)('running=%s installed=%s downloading=%s update=%s gives %s', (r, i, d, u, state) => {
    expect(launchState(r, i, d, u)).toBe(state);
  });
});
