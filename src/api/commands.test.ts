import { describe, expect, it, vi } from 'vitest';
import { installFakeBridge } from '../test/fakeBridge';
import { checkForUpdates, downloadUpdate, fetchNews, getDownloadProgress, getGameStatus } from './commands';

describe('page command client', () => {
  it.each([
    [undefined, null],
    ['', null],
    [null, null],
    ['beta', 'beta'],
  ])('sends channel %j as %j', async (given, sent) => {
    const bridge = installFakeBridge({ check_for_updates: () => ({ available: true }), download_update: () => '1.0' });
    await checkForUpdates(given);
    await downloadUpdate(given);
    expect(bridge.callsOf('check_for_updates')).toEqual([{ channel: sent }]);
    expect(bridge.callsOf('download_update')).toEqual([{ channel: sent }]);
  });

  it('sends an empty object to commands without arguments', async () => {
    const bridge = installFakeBridge({ get_game_status: () => ({}), get_download_progress: () => ({}) });
    await getGameStatus();
    await getDownloadProgress();
    expect(bridge.calls.map((c) => c.args)).toEqual([{}, {}]);
  });

  it('asks for 10 news items by default and turns a failure into an empty list', async () => {
    const bridge = installFakeBridge({ fetch_news: () => [] });
    await fetchNews();
    await fetchNews(8);
    expect(bridge.callsOf('fetch_news')).toEqual([{ limit: 10 }, { limit: 8 }]);

    bridge.set('fetch_news', () => {
      throw 'Network error: refused';
    });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(fetchNews()).resolves.toEqual([]);
    expect(errors).toHaveBeenCalledTimes(1);
    expect(errors).toHaveBeenCalledWith('Failed to fetch news:', 'Network error: refused');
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
