import { describe, expect, it } from 'vitest';
import { deferred, installFakeBridge } from '../../test/fakeBridge';
import { runSelfUpdate, type SelfUpdateStatus } from './runSelfUpdate';

const update = { rid: 9, currentVersion: '1.2.3', version: '1.2.4', date: null, body: null };

async function run(table: Parameters<typeof installFakeBridge>[0]) {
  const bridge = installFakeBridge(table);
  const seen: SelfUpdateStatus[] = [];
  const result = await runSelfUpdate((s) => seen.push(s));
  return { bridge, seen, result };
}

describe('runSelfUpdate', () => {
  it('reports up to date when the check offers nothing', async () => {
    const { seen, result, bridge } = await run({ 'plugin:updater|check': () => null });
    expect(seen).toEqual(['checking', 'uptodate']);
    expect(result).toBe(false);
    expect(bridge.callsOf('plugin:updater|check')).toEqual([{}]);
  });

  it('installs an offered launcher with a progress channel, then restarts', async () => {
    const { seen, result, bridge } = await run({
      'plugin:updater|check': () => update,
      'plugin:updater|download_and_install': () => null,
      restart_app: () => null,
    });
    expect(seen).toEqual(['checking', 'downloading', 'restarting']);
    expect(result).toBe(true);
    const [install] = bridge.callsOf('plugin:updater|download_and_install');
    expect(install).toEqual({ rid: 9, onEvent: expect.any(Number) });
    expect(bridge.callsOf('restart_app')).toEqual([{}]);
  });

  it.each([
    [
      'the check',
      { 'plugin:updater|check': () => Promise.reject('offline') },
      ['checking', 'error'],
    ],
    [
      'the signature check',
      {
        'plugin:updater|check': () => update,
        'plugin:updater|download_and_install': () => Promise.reject('signature mismatch'),
      },
      ['checking', 'downloading', 'error'],
    ],
    [
      'the restart',
      {
        'plugin:updater|check': () => update,
        'plugin:updater|download_and_install': () => null,
      },
      ['checking', 'downloading', 'restarting', 'error'],
    ],
  ])('reports an error when %s fails and never rejects', async (_label, table, statuses) => {
    const { seen, result } = await run(table as Parameters<typeof installFakeBridge>[0]);
    expect(seen).toEqual(statuses);
    expect(result).toBe(false);
  });

  it('runs once at a time: a second call meanwhile resolves false without a status', async () => {
    const check = deferred();
    const bridge = installFakeBridge({ 'plugin:updater|check': () => check.promise });
    const first = runSelfUpdate();
    const seen: SelfUpdateStatus[] = [];
    await expect(runSelfUpdate((s) => seen.push(s))).resolves.toBe(false);
    expect(seen).toEqual([]);
    check.resolve(null);
    await expect(first).resolves.toBe(false);
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(1);
    await runSelfUpdate();
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(2);
  });
});
