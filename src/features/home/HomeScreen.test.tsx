import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetMusicForTests } from '../../stores/music/backgroundMusic';
import { deferred, installFakeBridge, sampleSession } from '../../test/fakeBridge';
import { ToastProvider } from '../../stores/toast/ToastProvider';
import type { LauncherSettings, Session } from '../../shared/types';
import { DownloadEndNotice } from './DownloadEndNotice';
import { NewsFeed } from '../news/NewsFeed';
import { resetGameWorkForTests, startUninstall } from '../../stores/gameWork/downloadTracker';
import { HomeScreen } from './HomeScreen';

const settings: LauncherSettings = {
  install_path: '/games/veltrane',
  build_channel: 'playtest',
  auto_update: true,
  sound_effects: true,
  minimize_to_tray: false,
};

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const home = () => (
  <ToastProvider>
    <DownloadEndNotice />
    <HomeScreen
      session={sampleSession() as Session}
      settings={settings}
      onNavigate={() => {}}
      newsFeed={(token) => <NewsFeed accessToken={token} />}
    />
  </ToastProvider>
);
const button = () =>
  screen.getByRole('button', {
    name: /DEPLOY|DEPLOYING|PATCHING|FINALIZING|UPDATE|ENTER THE FRAY|IN FLIGHT/,
  });
const clickLaunch = () => act(async () => void fireEvent.click(button()));

function setup(
  status: { installed: boolean; running?: boolean },
  extra: Parameters<typeof installFakeBridge>[0] = {},
) {
  const current = { installed: status.installed, running: status.running ?? false };
  const bridge = installFakeBridge({
    get_game_status: () => ({
      ...current,
      version: current.installed ? '0.9.1' : 'not installed',
      install_path: '/g',
    }),
    check_for_updates: () => ({ available: !current.installed }),
    get_download_progress: () => ({
      downloaded_bytes: 0,
      total_bytes: 0,
      files_done: 0,
      files_total: 0,
      percent: 0,
    }),
    fetch_news: () => [],
    ...extra,
  });
  return { bridge, current };
}

beforeEach(() => {
  vi.useFakeTimers();
  resetMusicForTests();
  resetGameWorkForTests();
});
afterEach(() => vi.useRealTimers());

describe('HomeScreen', () => {
  it('asks for the news as the signed-in session', async () => {
    const { bridge } = setup({ installed: true });
    render(home());
    await advance(0);
    expect(bridge.callsOf('fetch_news')).toEqual([{ limit: 8, accessToken: 'access-1' }]);
  });

  it('offers DEPLOY before the first status reply', () => {
    setup({ installed: true }, { get_game_status: () => new Promise(() => {}) });
    render(home());
    expect(screen.getByText('Not installed')).toBeTruthy();
    expect(screen.getByTestId('game-status').textContent).toBe('NOT INSTALLED');
    expect(button().textContent).toContain('DEPLOY');
  });

  it('installs: one download, progress polls from 500 ms, then a status poll, the notice and ENTER THE FRAY', async () => {
    const download = deferred<string>();
    const { bridge, current } = setup(
      { installed: false },
      { download_update: () => download.promise },
    );
    render(home());
    await advance(0);
    await clickLaunch();
    expect(bridge.callsOf('download_update')).toEqual([{ channel: 'playtest' }]);
    expect(button().textContent).toContain('DEPLOYING');
    expect(screen.getByTestId('game-status').textContent).toBe('DOWNLOADING');

    await clickLaunch();
    expect(bridge.callsOf('download_update')).toHaveLength(1);
    expect(bridge.callsOf('get_download_progress')).toEqual([]);
    await advance(500);
    expect(bridge.callsOf('get_download_progress').length).toBeGreaterThanOrEqual(1);

    const polls = bridge.callsOf('get_game_status').length;
    current.installed = true;
    await act(async () => download.resolve('0.9.1'));
    await advance(0);
    expect(bridge.callsOf('get_game_status').length).toBe(polls + 1);
    expect(screen.getByText('Game installed. Ready to engage.')).toBeTruthy();
    expect(button().textContent).toContain('ENTER THE FRAY');
    expect(screen.getByTestId('game-status').textContent).toBe('READY TO PLAY');
  });

  it('shows a download failure exactly as it comes until DISMISS', async () => {
    const text = 'Cannot update while the game is running. Please close the game first.';
    setup({ installed: false }, { download_update: () => Promise.reject(text) });
    render(home());
    await advance(0);
    await clickLaunch();
    expect(screen.getByRole('alert').textContent).toContain(text);
    fireEvent.click(screen.getByRole('button', { name: 'DISMISS' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    [new Error('spawn failed'), 'spawn failed'],
    [{}, 'Failed to launch game.'],
  ])('launches with the session tokens; a failure %j shows %j', async (failure, shown) => {
    const { bridge } = setup({ installed: true }, { launch_game: () => null });
    render(home());
    await advance(0);
    await clickLaunch();
    expect(bridge.callsOf('launch_game')).toEqual([
      { accessToken: 'access-1', refreshToken: 'refresh-1' },
    ]);
    expect(screen.getByText('Game client launched. Good hunting, Commander.')).toBeTruthy();
    bridge.set('launch_game', () => Promise.reject(failure));
    await clickLaunch();
    expect(screen.getByRole('alert').textContent).toContain(shown);
  });

  it('polls every 3 s, every 8 s while the game runs, and ignores clicks in flight', async () => {
    const { bridge, current } = setup({ installed: true });
    render(home());
    await advance(0);
    const count = () => bridge.callsOf('get_game_status').length;
    expect(count()).toBe(1);
    await advance(3000);
    expect(count()).toBe(2);
    current.running = true;
    await advance(3000);
    expect(button().textContent).toContain('IN FLIGHT');
    expect(count()).toBe(4); // the poll that saw the game start, then one at once on the change
    await advance(7999);
    expect(count()).toBe(4);
    await advance(1);
    expect(count()).toBe(5);
    await clickLaunch();
    expect(bridge.callsOf('launch_game')).toEqual([]);
  });

  it('offers UPDATE for an installed game with a newer build', async () => {
    setup({ installed: true }, { check_for_updates: () => ({ available: true }) });
    render(home());
    await advance(0);
    expect(button().textContent).toContain('UPDATE');
    expect(screen.getByTestId('game-status').textContent).toBe('UPDATE READY');
  });

  it('keeps a running download, its figures and the known status across a rebuilt view', async () => {
    const download = deferred<string>();
    const MB = 1024 * 1024;
    let downloaded = 0;
    const { bridge, current } = setup(
      { installed: true },
      {
        check_for_updates: () => ({ available: !current.installed || downloaded === 0 }),
        download_update: () => download.promise,
        get_download_progress: () => {
          downloaded += MB;
          return {
            downloaded_bytes: downloaded,
            total_bytes: 10 * MB,
            files_done: 0,
            files_total: 2,
            percent: (downloaded / MB) * 10,
          };
        },
      },
    );
    const first = render(home());
    await advance(0);
    await clickLaunch();
    await advance(1000);
    expect(button().textContent).toContain('20');
    first.unmount();
    await advance(1000); // on another view meanwhile

    // Built again: the status, the percentage and the speed are there before any reply.
    bridge.set('get_game_status', () => new Promise(() => {}));
    render(home());
    expect(button().textContent).toContain('PATCHING');
    expect(button().textContent).toContain('40');
    expect(screen.getByText('2 MB/s')).toBeTruthy(); // 1 MB each 500 ms, not 4 MB at once
    await clickLaunch();
    expect(bridge.callsOf('download_update')).toHaveLength(1);

    bridge.set('get_game_status', () => ({
      installed: true,
      running: false,
      version: '0.9.2',
      install_path: '/g',
    }));
    await act(async () => download.resolve('0.9.2'));
    await advance(0);
    expect(button().textContent).toContain('ENTER THE FRAY');
    expect(screen.getByText('Game installed. Ready to engage.')).toBeTruthy();
  });

  it('follows a download the launcher already runs when the page opens, to its end', async () => {
    const ended = deferred<string>();
    const { bridge, current } = setup(
      { installed: false },
      {
        get_game_work: () => ({ work: 'download', run: 7 }),
        wait_for_game_work: () => ended.promise,
        get_download_progress: () => ({
          downloaded_bytes: 3,
          total_bytes: 10,
          files_done: 1,
          files_total: 4,
          percent: 30,
        }),
      },
    );
    render(home());
    await advance(0);
    expect(bridge.callsOf('wait_for_game_work')).toEqual([{ run: 7 }]);
    expect(button().textContent).toContain('DEPLOYING');
    expect(button().textContent).toContain('30');
    expect(screen.getByText('1')).toBeTruthy(); // files done, read at once
    await clickLaunch();
    expect(bridge.callsOf('download_update')).toEqual([]);

    current.installed = true;
    await act(async () => ended.resolve('0.9.1'));
    await advance(0);
    expect(screen.getByText('Game installed. Ready to engage.')).toBeTruthy();
    expect(button().textContent).toContain('ENTER THE FRAY');
    expect(screen.getByTestId('game-status').textContent).toBe('READY TO PLAY');
  });

  it('shows the failure of a followed download', async () => {
    setup(
      { installed: false },
      {
        get_game_work: () => ({ work: 'download', run: 2 }),
        wait_for_game_work: () =>
          Promise.reject('Download error: Stream error for data/a.pak: timed out'),
      },
    );
    render(home());
    await advance(0);
    expect(screen.getByRole('alert').textContent).toContain(
      'Download error: Stream error for data/a.pak: timed out',
    );
    expect(button().textContent).toContain('DEPLOY');
  });

  it('starts no download while an uninstall runs', async () => {
    const uninstall = deferred<null>();
    const { bridge } = setup({ installed: false }, { download_update: () => '0.9.1' });
    void startUninstall(() => uninstall.promise);
    render(home());
    await advance(0);
    await clickLaunch();
    expect(bridge.callsOf('download_update')).toEqual([]);
    expect(screen.getByRole('alert').textContent).toContain(
      'The game is being uninstalled. Wait for it to finish before downloading.',
    );
    expect(button().textContent).toContain('DEPLOY');

    await act(async () => uninstall.resolve(null));
    await clickLaunch();
    expect(bridge.callsOf('download_update')).toHaveLength(1);
  });
});
