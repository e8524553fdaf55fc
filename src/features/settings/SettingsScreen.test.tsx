import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { resetGameWorkForTests, startDownload } from '../../stores/gameWork/downloadTracker';
import { deferred, installFakeBridge, sampleSession } from '../../test/fakeBridge';
import type { LauncherSettings, Session } from '../../shared/types';
import { SettingsScreen } from './SettingsScreen';

const stored: LauncherSettings = {
  install_path: 'D:\\Games\\Veltrane',
  build_channel: 'playtest',
  auto_update: true,
  sound_effects: true,
  minimize_to_tray: true,
};

beforeEach(() => resetGameWorkForTests());

function renderSettings(
  table: Parameters<typeof installFakeBridge>[0] = {},
  settingsLoaded = true,
  onLogout: () => void | Promise<void> = () => {},
) {
  const bridge = installFakeBridge({
    'plugin:app|version': () => '1.2.3',
    save_settings: () => null,
    set_install_path: () => null,
    uninstall_game: () => null,
    ...table,
  });
  const onSettingsChange = vi.fn(async () => {});
  const view = render(
    <SettingsScreen
      session={sampleSession() as Session}
      settings={stored}
      settingsLoaded={settingsLoaded}
      onBack={() => {}}
      onLogout={onLogout}
      onSettingsChange={onSettingsChange}
    />,
  );
  return { bridge, onSettingsChange, view };
}

const typePath = (value: string) =>
  fireEvent.change(screen.getByLabelText('Install Path'), { target: { value } });
const click = (name: string) =>
  act(async () => void fireEvent.click(screen.getByRole('button', { name })));

describe('SettingsScreen', () => {
  it('shows the apply row only while the path differs from the stored one', async () => {
    renderSettings();
    expect(screen.queryByRole('button', { name: 'APPLY' })).toBeNull();
    typePath('D:\\Games\\Other');
    expect(screen.getByRole('button', { name: 'APPLY' })).toBeTruthy();
    typePath(stored.install_path);
    expect(screen.queryByRole('button', { name: 'APPLY' })).toBeNull();
    expect(await screen.findByText('Veltrane Launcher v1.2.3')).toBeTruthy();
  });

  it('awaits set_install_path before save_settings and sends all five keys', async () => {
    const pathWrite = deferred();
    const { bridge, onSettingsChange } = renderSettings({
      set_install_path: () => pathWrite.promise,
    });
    typePath(' E:\\Veltrane ');
    await click('APPLY');
    expect(bridge.namesCalled().filter((n) => n !== 'plugin:app|version')).toEqual([
      'set_install_path',
    ]);
    expect(bridge.callsOf('set_install_path')).toEqual([{ path: ' E:\\Veltrane ' }]);

    await act(async () => pathWrite.resolve(null));
    expect(bridge.callsOf('save_settings')).toEqual([
      { settings: { ...stored, install_path: ' E:\\Veltrane ' } },
    ]);
    expect(onSettingsChange).toHaveBeenCalledTimes(1);
    expect(screen.getByText('SAVED')).toBeTruthy();
  });

  it('shows a refused path under the field and writes nothing else', async () => {
    const { bridge, onSettingsChange } = renderSettings({
      set_install_path: () => {
        throw 'Error: Install path must be an absolute path.';
      },
    });
    typePath('relative\\dir');
    await click('APPLY');
    expect(screen.getByRole('alert').textContent).toBe('Install path must be an absolute path.');
    expect(bridge.callsOf('save_settings')).toEqual([]);
    expect(onSettingsChange).not.toHaveBeenCalled();
    typePath('relative\\dir2');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('saves a toggle at once with the stored path, leaving a pending path edit alone', async () => {
    const { bridge } = renderSettings();
    typePath('E:\\Pending');
    await act(async () => void fireEvent.click(screen.getByLabelText('Sound Effects')));
    expect(bridge.callsOf('save_settings')).toEqual([
      { settings: { ...stored, sound_effects: false } },
    ]);
    expect(screen.getByRole('button', { name: 'APPLY' })).toBeTruthy();
    expect(screen.getByLabelText('Minimize to Tray')).toHaveProperty('disabled', true);
    expect(screen.getByLabelText('Minimize to Tray')).toHaveProperty('checked', false);
  });

  it('never runs two settings writes at once', async () => {
    const save = deferred();
    const { bridge } = renderSettings({ save_settings: () => save.promise });
    await act(async () => void fireEvent.click(screen.getByLabelText('Sound Effects')));
    await act(async () => void fireEvent.click(screen.getByLabelText('Auto-Update')));
    expect(bridge.callsOf('save_settings')).toHaveLength(1);
    await act(async () => save.resolve(null));
    await act(async () => void fireEvent.click(screen.getByLabelText('Auto-Update')));
    expect(bridge.callsOf('save_settings')).toHaveLength(2);
  });

  it('writes nothing while the stored settings have not been read', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { bridge, onSettingsChange } = renderSettings({}, false);
    expect(onSettingsChange).toHaveBeenCalledTimes(1);
    await act(async () => void fireEvent.click(screen.getByLabelText('Sound Effects')));
    expect(bridge.callsOf('save_settings')).toEqual([]);
  });

  it('logs a failed save and shows nothing', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderSettings({
      save_settings: () => {
        throw 'Failed to save settings: disk full';
      },
    });
    await act(async () => void fireEvent.click(screen.getByLabelText('Auto-Update')));
    expect(errors).toHaveBeenCalledWith('Save failed:', 'Failed to save settings: disk full');
    expect(screen.queryByText('SAVED')).toBeNull();
  });

  it('shows LOG OUT busy and sends one sign-out until it ends', async () => {
    const signOut = deferred<void>();
    const onLogout = vi.fn(() => signOut.promise);
    renderSettings({}, true, onLogout);
    await click('LOG OUT');
    const button = screen.getByRole('button', { name: 'LOG OUT' });
    expect(button).toHaveProperty('disabled', true);
    expect(button.getAttribute('aria-busy')).toBe('true');
    await act(async () => void fireEvent.click(button));
    expect(onLogout).toHaveBeenCalledTimes(1);
    await act(async () => signOut.resolve());
    expect(screen.getByRole('button', { name: 'LOG OUT' })).toHaveProperty('disabled', false);
  });
});

describe('UninstallPanel', () => {
  const confirmLine = 'Are you sure? Click the same button again to proceed.';

  it('arms on the first click, moves the arming, and runs on the second click of the same button', async () => {
    const { bridge } = renderSettings({ uninstall_everything: () => null });
    await click('UNINSTALL GAME');
    expect(screen.getByText(confirmLine)).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'CLICK AGAIN TO CONFIRM' })).toHaveLength(1);

    await click('UNINSTALL EVERYTHING');
    expect(screen.getByRole('button', { name: 'UNINSTALL GAME' })).toBeTruthy();
    expect(bridge.callsOf('uninstall_game')).toEqual([]);
    expect(bridge.callsOf('uninstall_everything')).toEqual([]);

    await click('CANCEL');
    expect(screen.queryByText(confirmLine)).toBeNull();
    await click('UNINSTALL GAME');
    await click('CLICK AGAIN TO CONFIRM');
    expect(bridge.callsOf('uninstall_game')).toEqual([{}]);
    expect(
      screen.getByText('Game files removed. Reinstall any time with DEPLOY on the home screen.'),
    ).toBeTruthy();
    expect(screen.queryByText(confirmLine)).toBeNull();
  });

  it('shows a refusal, disarms, and clears it when a button is armed again', async () => {
    renderSettings({
      uninstall_game: () => {
        throw 'Close the game before uninstalling.';
      },
    });
    await click('UNINSTALL GAME');
    await click('CLICK AGAIN TO CONFIRM');
    expect(screen.getByText('Close the game before uninstalling.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'UNINSTALL GAME' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'UNINSTALL EVERYTHING' })).toBeTruthy();
    await click('UNINSTALL EVERYTHING');
    expect(screen.queryByText('Close the game before uninstalling.')).toBeNull();
  });

  it('disables both buttons while an uninstall runs', async () => {
    const run = deferred();
    renderSettings({ uninstall_game: () => run.promise });
    await click('UNINSTALL GAME');
    await click('CLICK AGAIN TO CONFIRM');
    const buttons = [
      screen.getByRole('button', { name: 'CLICK AGAIN TO CONFIRM' }),
      screen.getByRole('button', { name: 'UNINSTALL EVERYTHING' }),
    ];
    expect(buttons.map((b) => (b as HTMLButtonElement).disabled)).toEqual([true, true]);
    await act(async () => run.resolve(null));
    expect(screen.getByRole('button', { name: 'UNINSTALL GAME' })).toHaveProperty(
      'disabled',
      false,
    );
  });

  it('disables both buttons with the reason while a download runs, armed or not', async () => {
    const download = deferred<string>();
    const { bridge } = renderSettings({ download_update: () => download.promise });
    await click('UNINSTALL GAME');
    await act(async () => void startDownload('playtest'));
    const reason = 'Wait for the game download to finish before uninstalling.';
    expect(screen.getByText(reason)).toBeTruthy();
    for (const name of ['CLICK AGAIN TO CONFIRM', 'UNINSTALL EVERYTHING'])
      expect(screen.getByRole('button', { name })).toHaveProperty('disabled', true);
    await click('CLICK AGAIN TO CONFIRM');
    expect(bridge.callsOf('uninstall_game')).toEqual([]);

    await act(async () => download.resolve('0.9.1'));
    expect(screen.queryByText(reason)).toBeNull();
    await click('CLICK AGAIN TO CONFIRM');
    expect(bridge.callsOf('uninstall_game')).toEqual([{}]);
  });

  it('keeps the install folder while a download runs: field, BROWSE and APPLY disabled with the reason', async () => {
    const download = deferred<string>();
    const { bridge } = renderSettings({ download_update: () => download.promise });
    fireEvent.change(screen.getByLabelText('Install Path'), { target: { value: 'E:\\Elsewhere' } });
    await act(async () => void startDownload('playtest'));
    const reason = 'Wait for the game download to finish before changing the install folder.';
    expect(screen.getByTestId('path-locked').textContent).toBe(reason);
    expect(screen.getByLabelText('Install Path')).toHaveProperty('disabled', true);
    for (const name of ['BROWSE', 'APPLY'])
      expect(screen.getByRole('button', { name })).toHaveProperty('disabled', true);
    await click('APPLY');
    expect(bridge.callsOf('set_install_path')).toEqual([]);

    await act(async () => download.resolve('0.9.1'));
    expect(screen.queryByTestId('path-locked')).toBeNull();
    await click('APPLY');
    expect(bridge.callsOf('set_install_path')).toEqual([{ path: 'E:\\Elsewhere' }]);
  });
});
