import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, installFakeBridge, sampleSession } from '../../test/fakeBridge';
import { resetRefreshTokenStorage } from './refreshTokenStorage';
import { renewalDelayMs, retryWaitMs } from './renewalSchedule';
import { useSession } from './useSession';

const T0 = Date.UTC(2026, 0, 10, 12, 0, 0);
const nowSecs = () => Math.floor(Date.now() / 1000);

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

function storeTable(stored: { protectedToken?: string | null; authDat?: string | null } = {}) {
  let protectedToken = stored.protectedToken ?? null;
  let authDat = stored.authDat ?? null;
  return {
    'plugin:token-store|load': () => protectedToken,
    'plugin:token-store|save': (a: Record<string, unknown>) => {
      protectedToken = a.token as string;
      return null;
    },
    'plugin:token-store|clear': () => {
      protectedToken = null;
      return null;
    },
    'plugin:store|load': () => 3,
    'plugin:store|get': () => (authDat === null ? [null, false] : [authDat, true]),
    'plugin:store|delete': () => {
      const had = authDat !== null;
      authDat = null;
      return had;
    },
    peek: () => ({ protectedToken, authDat }),
  };
}

function setup(
  stored?: Parameters<typeof storeTable>[0],
  getSession?: (a: Record<string, unknown>) => unknown,
) {
  const store = storeTable(stored);
  const { peek, ...table } = store;
  const bridge = installFakeBridge({
    ...table,
    get_session:
      getSession ??
      (() =>
        sampleSession({ email: '', refresh_token: 'refresh-2', expires_at: nowSecs() + 7200 })),
  });
  return { bridge, peek };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  resetRefreshTokenStorage();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
});

describe('renewal schedule', () => {
  it.each([
    [7200, 6_900_000],
    [86_400, 86_100_000],
    [310, 10_000],
    [309, 10_000],
    [-50, 10_000],
  ])('a session expiring in %d s is renewed after %d ms', (inSecs, delay) => {
    expect(renewalDelayMs(Math.floor(T0 / 1000) + inSecs, T0)).toBe(delay);
  });

  it('doubles the retry wait from 2 s up to 60 s', () => {
    expect(Array.from({ length: 9 }, (_, i) => retryWaitMs(i + 1))).toEqual([
      2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000, 60000,
    ]);
  });
});

describe('useSession', () => {
  it('with nothing stored ends loading without calling any command', async () => {
    const { bridge } = setup();
    const { result } = renderHook(() => useSession());
    expect(result.current.loading).toBe(true);
    await advance(0);
    expect(result.current.loading).toBe(false);
    expect(result.current.isAuthenticated).toBe(false);
    expect(bridge.namesCalled().filter((n) => !n.startsWith('plugin:'))).toEqual([]);
  });

  it('restores a stored session, keeps its new token and renews 300 s before expiry', async () => {
    const { bridge, peek } = setup({ protectedToken: 'stored-1' });
    const { result } = renderHook(() => useSession());
    await advance(0);
    expect(result.current.loading).toBe(false);
    expect(result.current.session?.refresh_token).toBe('refresh-2');
    expect(bridge.callsOf('get_session')).toEqual([{ refreshToken: 'stored-1' }]);
    expect(peek().protectedToken).toBe('refresh-2');

    await advance(6_900_000 - 1);
    expect(bridge.callsOf('get_session')).toHaveLength(1);
    await advance(1);
    expect(bridge.callsOf('get_session')).toEqual([
      { refreshToken: 'stored-1' },
      { refreshToken: 'refresh-2' },
    ]);
  });

  it.each([
    ['local storage', { local: 'old-local' }, 'old-local'],
    ['the auth.dat store', { authDat: 'old-store' }, 'old-store'],
  ])('moves a token found in %s into the protected store', async (_label, place, token) => {
    if ('local' in place) localStorage.setItem('kess_refresh_token', place.local);
    const { bridge, peek } = setup({
      protectedToken: 'other',
      authDat: 'authDat' in place ? place.authDat : null,
    });
    if ('authDat' in place) bridge.set('plugin:token-store|load', () => null);
    renderHook(() => useSession());
    await advance(0);
    expect(bridge.callsOf('plugin:token-store|save')[0]).toEqual({ token });
    expect(bridge.callsOf('get_session')[0]).toEqual({ refreshToken: token });
    expect(localStorage.getItem('kess_refresh_token')).toBeNull();
    expect(peek().authDat).toBeNull();
  });

  it('deletes the stored token when the restore fails', async () => {
    const { peek, bridge } = setup({ protectedToken: 'stale' }, () => {
      throw 'Network error: connection refused';
    });
    const { result } = renderHook(() => useSession());
    await advance(0);
    expect(result.current.loading).toBe(false);
    expect(result.current.session).toBeNull();
    expect(peek().protectedToken).toBeNull();
    expect(bridge.callsOf('plugin:store|delete')).toEqual([{ rid: 3, key: 'refresh_token' }]);
  });

  it.each([
    [
      'answers',
      (p: ReturnType<typeof deferred>) => p.resolve(sampleSession({ refresh_token: 'late' })),
    ],
    ['fails', (p: ReturnType<typeof deferred>) => p.reject('Network error: timeout')],
  ])(
    'a restore that %s after the unmount keeps the stored token and schedules nothing',
    async (_label, settle) => {
      const pending = deferred();
      const { bridge, peek } = setup({ protectedToken: 'stored-1' }, () => pending.promise);
      const { unmount } = renderHook(() => useSession());
      await advance(0);
      expect(bridge.callsOf('get_session')).toHaveLength(1);
      unmount();
      await act(async () => settle(pending));
      await advance(7_200_000);
      expect(bridge.callsOf('get_session')).toHaveLength(1);
      expect(peek().protectedToken).toBe('stored-1');
      expect(bridge.callsOf('plugin:token-store|clear')).toEqual([]);
    },
  );

  it('retries a failed renewal with doubling waits and signs out on the tenth failure', async () => {
    const { bridge, peek } = setup(undefined, () => {
      throw 'Session expired. Please log in again.';
    });
    const { result } = renderHook(() => useSession());
    await advance(0);
    await act(() =>
      result.current.handleLogin(sampleSession({ expires_at: nowSecs() + 7200 }) as never),
    );
    expect(peek().protectedToken).toBe('refresh-1');

    const attemptTimes: number[] = [];
    bridge.set('get_session', () => {
      attemptTimes.push(Date.now());
      throw 'Session expired. Please log in again.';
    });
    await advance(6_900_000);
    const first = Date.now();
    for (const wait of [2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000, 60000]) {
      expect(result.current.isAuthenticated).toBe(true);
      await advance(wait);
    }
    expect(attemptTimes.map((t) => (t - first) / 1000)).toEqual([
      0, 2, 6, 14, 30, 62, 122, 182, 242, 302,
    ]);
    expect(result.current.session).toBeNull();
    expect(peek().protectedToken).toBeNull();
    expect(console.warn).toHaveBeenCalledWith(
      'Auth refresh failed, retrying in 2000ms (attempt 1/10)',
    );
    expect(console.error).toHaveBeenCalledWith(
      'Auth refresh failed after max retries, logging out.',
    );
    await advance(120_000);
    expect(attemptTimes).toHaveLength(10);
  });

  it('keeps the e-mail across renewals and starts the back-off again after a success', async () => {
    let fail = 2;
    const { bridge } = setup(undefined, () => {
      if (fail-- > 0) throw 'Network error: timeout';
      return sampleSession({ email: '', refresh_token: 'refresh-3', expires_at: nowSecs() + 7200 });
    });
    const { result } = renderHook(() => useSession());
    await advance(0);
    await act(() =>
      result.current.handleLogin(sampleSession({ expires_at: nowSecs() + 100 }) as never),
    );
    await advance(10_000 + 2_000 + 4_000);
    expect(result.current.session?.refresh_token).toBe('refresh-3');
    expect(result.current.session?.email).toBe('pilot@example.com');

    fail = 1;
    const before = bridge.callsOf('get_session').length;
    await advance(6_900_000);
    expect(bridge.callsOf('get_session')).toHaveLength(before + 1);
    await advance(2_000);
    expect(bridge.callsOf('get_session')).toHaveLength(before + 2);
    expect(bridge.callsOf('get_session').at(-1)).toEqual({ refreshToken: 'refresh-3' });
  });

  it('ignores a renewal that answers after sign-out', async () => {
    const pending = deferred();
    const { bridge, peek } = setup(undefined, () => pending.promise);
    const { result } = renderHook(() => useSession());
    await advance(0);
    await act(() => result.current.handleLogin(sampleSession({ expires_at: nowSecs() }) as never));
    await advance(10_000);
    expect(bridge.callsOf('get_session')).toHaveLength(1);

    await act(() => result.current.handleLogout());
    expect(peek().protectedToken).toBeNull();
    await act(async () => pending.resolve(sampleSession({ refresh_token: 'late' })));
    await advance(7_200_000);
    expect(result.current.session).toBeNull();
    expect(peek().protectedToken).toBeNull();
    expect(bridge.callsOf('get_session')).toHaveLength(1);
  });
});
