// The session keeper's timing rules.

export const REFRESH_MARGIN_SECS = 300;
export const MIN_REFRESH_DELAY_MS = 10_000;
export const MAX_REFRESH_ATTEMPTS = 10;
export const REFRESH_RETRY_BASE_MS = 2_000;
export const REFRESH_RETRY_MAX_MS = 60_000;

// Delay until a session that expires at expiresAt (Unix seconds) is renewed.
export function renewalDelayMs(expiresAt: number, nowMs: number = Date.now()): number {
  const now = Math.floor(nowMs / 1000);
  return Math.max((expiresAt - now - REFRESH_MARGIN_SECS) * 1000, MIN_REFRESH_DELAY_MS);
}

// Wait after the n-th failed renewal in a row (n from 1).
export function retryWaitMs(attempt: number): number {
  return Math.min(REFRESH_RETRY_BASE_MS * 2 ** (attempt - 1), REFRESH_RETRY_MAX_MS);
}
