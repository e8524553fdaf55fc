import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetMusicForTests } from '../stores/music/backgroundMusic';
import { resetRefreshTokenStorage } from '../stores/session/refreshTokenStorage';
import { deferred, installFakeBridge, sampleSession } from '../test/fakeBridge';
import { LauncherApp } from './LauncherApp';

const settings = {
  install_path: '/games/veltrane',
  build_channel: 'playtest',
  auto_update: true,
  sound_effects: true,
  minimize_to_tray: false,
};

function bridgeFor(
  storedToken: string | null,
  extra: Parameters<typeof installFakeBridge>[0] = {},
) {
  return installFakeBridge({
    'plugin:token-store|load': () => storedToken,
    'plugin:token-store|save': () => null,
    'plugin:token-store|clear': () => null,
    'plugin:store|load': () => 1,
    'plugin:store|get': () => [null, false],
    'plugin:store|delete': () => false,
    'plugin:event|listen': () => 4,
    'plugin:event|unlisten': () => null,
    'plugin:app|version': () => '1.2.3',
    'plugin:updater|check': () => null,
    get_session: () => sampleSession({ email: '' }),
    get_settings: () => settings,
    get_game_status: () => ({
      installed: true,
      running: false,
      version: '0.9.1',
      install_path: '/games/veltrane',
    }),
    check_for_updates: () => ({ available: false }),
    fetch_news: () => [],
    logout: () => null,
    ...extra,
  });
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const pressKey = (init: KeyboardEventInit) => {
  const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  act(() => void window.dispatchEvent(e));
  return e;
};

beforeEach(() => {
  vi.useFakeTimers();
  resetRefreshTokenStorage();
  resetMusicForTests();
});
afterEach(() => vi.useRealTimers());

describe('LauncherApp', () => {
  it('shows the sign-in view when nothing is stored and runs the silent self-update after 2,500 ms', async () => {
    const bridge = bridgeFor(null);
    render(<LauncherApp />);
    expect(screen.getByText('Establishing uplink')).toBeTruthy();
    await advance(100);
    expect(screen.getByRole('button', { name: 'COME ABOARD' })).toBeTruthy();
    expect(bridge.callsOf('get_settings')).toEqual([{}]);

    await advance(2_300);
    expect(bridge.callsOf('plugin:updater|check')).toEqual([]);
    await advance(100);
    expect(bridge.callsOf('plugin:updater|check')).toEqual([{}]);
    // The status of a silent run is not shown.
    expect(screen.getByRole('button', { name: 'check for launcher updates' })).toBeTruthy();
  });

  it.each([
    ['the sign-in view', null],
    ['the home view', 'stored-1'],
  ])('handles Ctrl+, and Escape on %s', async (_label, token) => {
    bridgeFor(token);
    render(<LauncherApp />);
    await advance(100);
    const e = pressKey({ key: ',', ctrlKey: true });
    await advance(400);
    if (token) {
      expect(e.defaultPrevented).toBe(true);
      expect(screen.getByText('SETTINGS')).toBeTruthy();
      const again = pressKey({ key: ',', metaKey: true });
      expect(again.defaultPrevented).toBe(false);
      pressKey({ key: 'Escape' });
      await advance(700);
      expect(screen.queryByText('SETTINGS')).toBeNull();
      expect(screen.getByText('Fleet dispatches')).toBeTruthy();
    } else {
      expect(e.defaultPrevented).toBe(false);
      expect(screen.getByRole('button', { name: 'COME ABOARD' })).toBeTruthy();
    }
  });

  it('signs out only after logout has answered, keeping the remembered e-mail', async () => {
    localStorage.setItem('kess_remembered_login', '{"email":"pilot@example.com"}');
    const logout = deferred();
    const bridge = bridgeFor('stored-1', { logout: () => logout.promise });
    render(<LauncherApp />);
    await advance(100);
    pressKey({ key: ',', ctrlKey: true });
    await advance(700);
    fireEvent.click(screen.getByRole('button', { name: 'LOG OUT' }));
    await advance(700);
    expect(screen.getByText('SETTINGS')).toBeTruthy();
    expect(bridge.callsOf('logout')).toEqual([
      { accessToken: 'access-1', refreshToken: 'refresh-1' },
    ]);

    await act(async () => logout.reject('Network error: offline'));
    await advance(700);
    expect(screen.getByRole('button', { name: 'COME ABOARD' })).toBeTruthy();
    expect(bridge.callsOf('plugin:token-store|clear')).toEqual([{}]);
    expect(screen.getByLabelText('Email')).toHaveProperty('value', 'pilot@example.com');
  });

  it('runs no settings write beside an APPLY that goes on after its view has closed', async () => {
    const pathWrite = deferred();
    const bridge = bridgeFor('stored-1', {
      set_install_path: () => pathWrite.promise,
      save_settings: () => null,
    });
    render(<LauncherApp />);
    await advance(100);
    pressKey({ key: ',', ctrlKey: true });
    await advance(700);
    fireEvent.change(screen.getByLabelText('Install Path'), {
      target: { value: '/games/elsewhere' },
    });
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'APPLY' })));
    expect(bridge.callsOf('set_install_path')).toEqual([{ path: '/games/elsewhere' }]);

    pressKey({ key: 'Escape' });
    await advance(700);
    pressKey({ key: ',', ctrlKey: true });
    await advance(700);
    await act(async () => void fireEvent.click(screen.getByLabelText('Sound Effects')));
    expect(bridge.callsOf('save_settings')).toEqual([]);

    await act(async () => pathWrite.resolve(null));
    await advance(0);
    expect(bridge.callsOf('save_settings')).toEqual([
      { settings: { ...settings, install_path: '/games/elsewhere' } },
    ]);
    expect(
      bridge.namesCalled().filter((n) => n === 'set_install_path' || n === 'save_settings'),
    ).toEqual(['set_install_path', 'save_settings']);
    await act(async () => void fireEvent.click(screen.getByLabelText('Sound Effects')));
    expect(bridge.callsOf('save_settings')).toHaveLength(2);
  });
});
