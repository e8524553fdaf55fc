import { describe, expect, it, vi } from 'vitest';
import { installFakeBridge } from '../../test/fakeBridge';
import {
  authLogout,
  checkForUpdates,
  downloadUpdate,
  fetchNews,
  getDownloadProgress,
  getGameStatus,
} from './commands';

describe('page command client', () => {
  it.each([
    [undefined, null],
    ['', null],
    [null, null],
    ['beta', 'beta'],
  ])('sends channel %j as %j', async (given, sent) => {
    const bridge = installFakeBridge({
      check_for_updates: () => ({ available: true }),
      download_update: () => '1.0',
    });
    await checkForUpdates(given);
    await downloadUpdate(given);
    expect(bridge.callsOf('check_for_updates')).toEqual([{ channel: sent }]);
    expect(bridge.callsOf('download_update')).toEqual([{ channel: sent }]);
  });

  it('sends an empty object to commands without arguments', async () => {
    const bridge = installFakeBridge({
      get_game_status: () => ({}),
      get_download_progress: () => ({}),
    });
    await getGameStatus();
    await getDownloadProgress();
    expect(bridge.calls.map((c) => c.args)).toEqual([{}, {}]);
  });

  it('asks for 10 news items by default and turns a failure into an empty list', async () => {
    const bridge = installFakeBridge({ fetch_news: () => [] });
    await fetchNews();
    await fetchNews(8);
    await fetchNews(8, '');
    await fetchNews(undefined, 'access-1');
    expect(bridge.callsOf('fetch_news')).toEqual([
      { limit: 10 },
      { limit: 8 },
      { limit: 8 },
      { limit: 10, accessToken: 'access-1' },
    ]);

    bridge.set('fetch_news', () => {
      throw 'Network error: refused';
    });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(fetchNews()).resolves.toEqual([]);
    expect(errors).toHaveBeenCalledTimes(1);
    expect(errors).toHaveBeenCalledWith('Failed to fetch news:', 'Network error: refused');
  });

  it('sends the refresh token with logout only when there is one', async () => {
    const bridge = installFakeBridge({ logout: () => null });
    await authLogout('access-1', 'refresh-1');
    await authLogout('access-1', '');
    await authLogout('access-1');
    expect(bridge.callsOf('logout')).toEqual([
      { accessToken: 'access-1', refreshToken: 'refresh-1' },
      { accessToken: 'access-1' },
      { accessToken: 'access-1' },
    ]);
  });

  it('passes other failures on unchanged', async () => {
    installFakeBridge({
      download_update: () => {
        throw 'Cannot update while the game is running. Please close the game first.';
      },
    });
    await expect(downloadUpdate('playtest')).rejects.toBe(
      'Cannot update while the game is running. Please close the game first.',
    );
  });
});
