import {
  loadStore,
  protectedTokenClear,
  protectedTokenLoad,
  protectedTokenSave,
} from '../../shared/shell-api';
import type { KeyValueStore } from '../../shared/shell-api';

// The refresh token lives in the protected token store. Two older places (local storage and the
// "auth.dat" store file) are read once, moved over and emptied. None of these ever fails towards
// the caller: a place that cannot be read counts as empty, a failed write or delete is ignored.

const LEGACY_LOCAL_KEY = 'kess_refresh_token';
const LEGACY_STORE_FILE = 'auth.dat';
const LEGACY_STORE_KEY = 'refresh_token';

let legacyStore: Promise<KeyValueStore> | null = null;

// Opened once and reused; a failed open is forgotten so that the next access tries again.
function openLegacyStore(): Promise<KeyValueStore> {
  if (!legacyStore) {
    legacyStore = loadStore(LEGACY_STORE_FILE);
    legacyStore.catch(() => {
      legacyStore = null;
    });
  }
  return legacyStore;
}

function readLegacyLocal(): string | null {
  try {
    return localStorage.getItem(LEGACY_LOCAL_KEY);
  } catch {
    return null;
  }
}

export async function saveRefreshToken(token: string): Promise<void> {
  try {
    await protectedTokenSave(token);
  } catch {
    // the running session stays intact; the next start finds no token or an older one
  }
}

export async function clearRefreshToken(): Promise<void> {
  try {
    await protectedTokenClear();
  } catch {
    // a failed delete leaves the entry behind
  }
  try {
    const store = await openLegacyStore();
    await store.delete(LEGACY_STORE_KEY);
  } catch {
    // nothing to clean there, or the store is unavailable
  }
}

export async function loadRefreshToken(): Promise<string | null> {
  const local = readLegacyLocal();
  if (local) {
    await saveRefreshToken(local);
    try {
      localStorage.removeItem(LEGACY_LOCAL_KEY);
    } catch {
      // left behind; read again next start
    }
    return local;
  }
  try {
    const stored = await protectedTokenLoad();
    if (typeof stored === 'string' && stored !== '') return stored;
  } catch {
    // counts as nothing stored
  }
  try {
    const store = await openLegacyStore();
    const value = await store.get<unknown>(LEGACY_STORE_KEY);
    if (value !== undefined && value !== null) {
      const token = String(value);
      await saveRefreshToken(token);
      try {
        await store.delete(LEGACY_STORE_KEY);
      } catch {
        // left behind
      }
      return token;
    }
  } catch {
    // counts as nothing stored
  }
  return null;
}

// For tests: forget the open store handle.
export function resetRefreshTokenStorage(): void {
  legacyStore = null;
}
