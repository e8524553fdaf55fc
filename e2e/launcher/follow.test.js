// The real window keeps track of a running download when the page loses sight of it: a visit to
// the settings view (where the install folder cannot change meanwhile) and a reload of the page
// in the middle of the download. The page follows the download to its end either way.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { startGameServer } from '../fixtures/game-server.js';
import { publishBuild, pseudoRandomBytes } from '../fixtures/sample-build.js';
import { serveDirectory } from '../fixtures/static-server.js';
import { startDesktop } from '../support/desktop.js';
import { clickButton, invokeCommand, openLauncher, screenshot, shownSince, typeInto, waitFor, waitForText, watchForText, whenInteractable } from '../support/launcher.js';
import { launcherMissing, logTail, road } from '../support/road.js';

const RATE = 192 * 1024; // per file, four at a time
const UNITS = { B: 1, KB: 1024, MB: 1024 ** 2, GB: 1024 ** 3 };
// The home view's figures: button state and percentage, the statistics line, the speed in bytes/s.
const FIGURES = `
  const q = (s) => document.querySelector(s);
  const stats = q('.download-stats')?.innerText.replace(/\\s+/g, ' ') ?? null;
  const speed = /([\\d.]+) (B|KB|MB|GB)\\/S/i.exec(stats ?? '');
  return {
    state: q('.launch-button-wrap')?.dataset.state ?? null,
    percent: parseInt(q('[data-testid=launch-percent]')?.innerText ?? '0', 10),
    status: q('[data-testid=game-status]')?.innerText ?? null,
    stats,
    speed: speed ? [parseFloat(speed[1]), speed[2].toUpperCase()] : null,
    error: q('.home-screen .error-banner')?.innerText ?? null,
  };`;

describe('a download the page loses sight of', { skip: launcherMissing() ?? false, timeout: 300_000 }, () => {
  const { step } = road();
  let root;
  let server;
  let cdn;
  let desktop;
  let launcher;
  const figures = async () => {
    const f = await launcher.execute(FIGURES);
    return { ...f, speed: f.speed ? f.speed[0] * UNITS[f.speed[1]] : null };
  };
  const homeShown = () => waitFor(launcher, "return !!document.querySelector('.launch-button-wrap')", { timeoutMs: 30_000, what: 'the home view' });
  const invoke = (name, args = {}) => invokeCommand(launcher, name, args);

  before(async () => {
    root = await mkdtemp(join(tmpdir(), 'veltrane-follow-'));
    server = await startGameServer();
    await mkdir(join(root, 'cdn'));
    // Twelve files of 2 MiB at 192 KiB/s each, four at a time: about 30 s of download, each file
    // well inside the launcher's 30 s limit for one request.
    const content = Array.from({ length: 12 }, (_, i) => ({ path: `data/part-${i}.pak`, bytes: pseudoRandomBytes(2 * 1024 * 1024, 300 + i), compress: false }));
    await publishBuild(join(root, 'cdn'), { version: '0.9.0', hubAddress: 'hub.follow.test:7777', content });
    cdn = await serveDirectory(join(root, 'cdn'), { bytesPerSecond: RATE });
    desktop = await startDesktop(root);
  });

  after(async () => {
    await launcher?.delete();
    await desktop?.stop();
    await cdn?.close();
    await server?.close();
    const tail = launcher && (await logTail(launcher.log));
    if (tail) console.log(`--- ${launcher.log}\n${tail}`);
    await rm(root, { recursive: true, force: true });
  });

  step('starts a first install', async () => {
    launcher = await openLauncher(desktop, { env: { KESS_DEV_MODE: '1', KESS_NAKAMA_URL: server.url, KESS_CDN_URL: cdn.url } });
    await waitForText(launcher, 'COME ABOARD', 30_000);
    await typeInto(launcher, 'input[type="email"]', 'tester@dev.local');
    await typeInto(launcher, 'input[type="password"]', 'anything-goes');
    await clickButton(launcher, 'COME ABOARD');
    await homeShown();
    await waitForText(launcher, 'DEPLOY');
    await whenInteractable(async () => launcher.click(await launcher.find('css selector', '.launch-button')));
    await waitFor(launcher, "return parseInt(document.querySelector('[data-testid=launch-percent]')?.innerText ?? '0', 10) > 0", { what: 'download progress' });
  });

  step('keeps the install folder while the download runs, and the figures across the visit', async () => {
    await clickButton(launcher, 'SETTINGS', { within: '.home-screen' });
    await waitForText(launcher, 'Wait for the game download to finish before changing the install folder.');
    assert.equal(await launcher.execute("return document.querySelector('input[aria-label=\"Install Path\"]').disabled"), true);
    const elsewhere = join(root, 'Elsewhere', 'Veltrane');
    assert.deepEqual(await invoke('set_install_path', { path: elsewhere }), { err: 'Wait for the game download to finish before changing the install folder.' });
    await screenshot(launcher, 'follow-settings-locked');
    const left = await figures().catch(() => null);
    await clickButton(launcher, 'BACK', { within: '.settings-screen' });
    await homeShown();
    const back = await figures();
    assert.equal(back.state, 'installing');
    assert.ok(back.percent > 0, `the percentage is shown at once: ${JSON.stringify(back)}`);
    assert.doesNotMatch(back.stats ?? '', /^0 \/ 0 FILES/i, 'the statistics line is shown at once');
    // A speed measured from the whole download so far would be many times the CDN's rate.
    for (let i = 0; i < 6; i++) {
      const now = await figures();
      if (now.speed !== null) assert.ok(now.speed < 8 * RATE, `speed ${now.stats} against ${4 * RATE} B/s served (left at ${JSON.stringify(left)})`);
      await sleep(300);
    }
  });

  step('follows the download to its end after the page is reloaded', async () => {
    const before = await figures();
    assert.equal(before.state, 'installing', 'the download still runs');
    await launcher.execute('window.__oldPage = true; setTimeout(() => location.reload(), 0)');
    await waitFor(launcher, "return !window.__oldPage && !!document.querySelector('.launch-button-wrap')", { timeoutMs: 30_000, what: 'the home view of the reloaded page' });
    const first = await figures();
    assert.equal(first.state, 'installing', `the reloaded page shows the running download: ${JSON.stringify(first)}`);
    await waitFor(launcher, "return parseInt(document.querySelector('[data-testid=launch-percent]')?.innerText ?? '0', 10) > 0", { what: 'the percentage after the reload' });
    await screenshot(launcher, 'follow-reloaded', 0);
    const done = 'Game installed. Ready to engage.';
    await watchForText(launcher, done);
    const seen = [];
    const deadline = Date.now() + 120_000;
    for (;;) {
      const now = await figures();
      seen.push(now.state);
      assert.equal(now.error, null, 'no error banner');
      if (now.state === 'ready') break;
      assert.ok(Date.now() < deadline, `the download ends: ${JSON.stringify(now)}`);
      await sleep(250);
    }
    assert.equal(await launcher.execute(`return ${shownSince(done)}`), true, 'the end notice was shown');
    assert.ok(!seen.includes('not_installed') && !seen.includes('update_available'), `states seen: ${[...new Set(seen)]}`);
    await waitForText(launcher, 'READY TO PLAY');
    await waitForText(launcher, 'v0.9.0');
  });
});
