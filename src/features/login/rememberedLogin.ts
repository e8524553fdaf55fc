// The remembered e-mail of the sign-in screen. Entries of earlier versions may also hold a password;
// they are read and rewritten without it. A password is never stored.

export const REMEMBERED_LOGIN_KEY = 'kess_remembered_login';

export type RememberedLogin = Record<string, unknown>;

export function readRememberedLogin(): RememberedLogin | null {
  try {
    const text = localStorage.getItem(REMEMBERED_LOGIN_KEY);
    if (!text) return null;
    const value: unknown = JSON.parse(text);
    if (value === null || value === undefined) return null;
    return typeof value === 'object' ? (value as RememberedLogin) : {};
  } catch {
    return null;
  }
}

export const rememberedEmail = (entry: RememberedLogin | null): string =>
  entry && typeof entry.email === 'string' ? entry.email : '';

// Drops a stored password from an old entry, keeping the e-mail alone.
export function scrubRememberedLogin(entry: RememberedLogin | null): void {
  if (!entry || !('password' in entry)) return;
  try {
    const rest = typeof entry.email === 'string' ? { email: entry.email } : {};
    localStorage.setItem(REMEMBERED_LOGIN_KEY, JSON.stringify(rest));
  } catch {
    // left as it was; rewritten at the next successful sign-in
  }
}

// Throws when local storage refuses, so that the caller can show the failure.
export function storeRememberedLogin(remember: boolean, email: string): void {
  if (remember) localStorage.setItem(REMEMBERED_LOGIN_KEY, JSON.stringify({ email }));
  else localStorage.removeItem(REMEMBERED_LOGIN_KEY);
}
