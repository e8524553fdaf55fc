import { describe, expect, it } from 'vitest';
import { cleanErrorText } from './cleanErrorText';

describe('cleanErrorText', () => {
  it.each([
    ['Error: Reset token is required.', 'Reset token is required.'],
    ['ERROR:   Session expired. Please log in again.', 'Session expired. Please log in again.'],
    ['plugin:store load failed', 'load failed'],
    ['plugin:', 'plugin:'],
    ['Unhandled Rejection: Error: boom', 'Error: boom'],
    [' Error: Network error', 'Error: Network error'],
    ['Error: plugin:dialog|open   cancelled', 'cancelled'],
    ['', ''],
    [
      '  Login failed. Please check your credentials and try again.  ',
      'Login failed. Please check your credentials and try again.',
    ],
  ])('%j gives %j', (input, expected) => {
    expect(cleanErrorText(input)).toBe(expected);
  });

  it('turns a failure object into its message', () => {
    expect(cleanErrorText(new Error('Password reset failed.'))).toBe('Password reset failed.');
  });
});
