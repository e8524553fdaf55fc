import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetMusicForTests } from '../../stores/music/backgroundMusic';
import { installDragRegions } from '../../shared/shell-api';
import { installFakeBridge } from '../../test/fakeBridge';
import { StatusBar } from './StatusBar';
import { TitleBar } from './TitleBar';

const windowCommands = {
  'plugin:window|minimize': () => null,
  'plugin:window|toggle_maximize': () => null,
  'plugin:window|close': () => null,
  'plugin:window|start_dragging': () => null,
  'plugin:window|internal_toggle_maximize': () => null,
};

beforeEach(() => resetMusicForTests());

describe('TitleBar', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('shows a launcher check as up to date, then returns to idle 2,500 ms after the run', async () => {
    installFakeBridge({ 'plugin:updater|check': () => null });
    render(<TitleBar />);
    await act(
      async () =>
        void fireEvent.click(screen.getByRole('button', { name: 'check for launcher updates' })),
    );
    expect(screen.getByRole('button', { name: 'launcher is up to date' })).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(2_499));
    expect(screen.getByRole('button', { name: 'launcher is up to date' })).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.getByRole('button', { name: 'check for launcher updates' })).toBeTruthy();
  });

  it('toggles the music label and stores the choice', () => {
    installFakeBridge();
    render(<TitleBar />);
    fireEvent.click(screen.getByRole('button', { name: 'mute music' }));
    expect(localStorage.getItem('kess_music_muted')).toBe('1');
    fireEvent.click(screen.getByRole('button', { name: 'unmute music' }));
    expect(localStorage.getItem('kess_music_muted')).toBe('0');
    expect(screen.getByRole('button', { name: 'mute music' })).toBeTruthy();
  });

  it('sends the window commands for the main window', async () => {
    const bridge = installFakeBridge(windowCommands);
    render(<TitleBar />);
    for (const name of ['minimize', 'maximize', 'close'])
      fireEvent.click(screen.getByRole('button', { name }));
    expect(bridge.calls).toEqual([
      { name: 'plugin:window|minimize', args: { label: 'main' } },
      { name: 'plugin:window|toggle_maximize', args: { label: 'main' } },
      { name: 'plugin:window|close', args: { label: 'main' } },
    ]);
  });

  it('moves the window from a marked element only, and maximises on a double press', () => {
    const bridge = installFakeBridge(windowCommands);
    const stop = installDragRegions();
    render(<TitleBar />);
    const name = screen.getByText('Veltrane');
    fireEvent.mouseDown(name, { button: 0, detail: 1 });
    fireEvent.mouseDown(name, { button: 0, detail: 2 });
    fireEvent.mouseDown(name, { button: 2, detail: 1 });
    fireEvent.mouseDown(screen.getByTestId('titlebar-dot'), { button: 0, detail: 1 });
    fireEvent.mouseDown(screen.getByRole('button', { name: 'close' }), { button: 0, detail: 1 });
    stop();
    expect(bridge.namesCalled()).toEqual([
      'plugin:window|start_dragging',
      'plugin:window|internal_toggle_maximize',
    ]);
  });
});

describe('StatusBar', () => {
  it.each([
    ['answers', () => '1.2.3', 'Launcher v1.2.3'],
    ['fails', () => Promise.reject('not allowed'), 'Launcher v?.?.?'],
  ])('shows the version when the shell %s', async (_label, version, text) => {
    installFakeBridge({ 'plugin:app|version': version });
    render(<StatusBar />);
    expect(await screen.findByText(text)).toBeTruthy();
  });

  it('follows the online and offline events', () => {
    installFakeBridge({ 'plugin:app|version': () => '1.2.3' });
    render(<StatusBar />);
    act(() => void window.dispatchEvent(new Event('offline')));
    expect(screen.getByText('Offline')).toBeTruthy();
    expect(screen.getByTestId('statusbar-dot').className).toBe('status-dot offline');
    act(() => void window.dispatchEvent(new Event('online')));
    expect(screen.getByText('Online')).toBeTruthy();
    expect(screen.getByTestId('statusbar-dot').className).toBe('status-dot pulse');
  });
});
