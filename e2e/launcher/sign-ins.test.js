// Sign-in after sign-in in the real window on a busy machine: every one ends on the home view, and
// every sign-out on the sign-in view (a view change used to stop halfway under load and leave the
// player in front of an empty starfield). Then, after the page has rested, one click on DEPLOY
// starts the download.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { availableParallelism, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { publishBuild } from '../fixtures/sample-build.js';
import { serveDirectory } from '../fixtures/static-server.js';
import { startDesktop } from '../support/desktop.js';
import { holdGameLock } from '../support/game-lock.js';
import { clickButton, openLauncher, screenshot, waitFor, waitForText } from '../support/launcher.js';
import { launcherMissing, logTail, road } from '../support/road.js';

const SIGN_INS = 30;
// One busy process per core beside the launcher's own, for the sign-ins only.
const BURNERS = availableParallelism();

// Whether the view change has ended on the view named: its item alone, opaque, with no animation.
const SETTLED_ON = `
  const items = document.querySelectorAll('[data-view]');
  return items.length === 1 && items[0].dataset.view === arguments[0] &&
    items[0].getAnimations().length === 0 && getComputedStyle(items[0]).opacity === '1';`;
// Sets a field as typing would (React reads the input event), much faster than WebDriver's keys.
const FILL = `
  const [selector, value] = arguments;
  const input = document.querySelector(selector);
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
  return input.value === value;`;

describe('sign-ins on a busy machine', { skip: launcherMissing() ?? false, timeout: 900_000 }, () => {
  const { step } = road();
  let root;
  let cdn;
  let desktop;
  let launcher;
  let burners = [];
  const timings = [];

  // A view change takes 0.6 s; the limit is for a machine several times over its cores.
  const settled = (view, what) =>
    waitFor(launcher, SETTLED_ON, { args: [view], timeoutMs: 30_000, what });
  const stopBurners = () => {
    for (const b of burners) b.kill('SIGKILL');
    burners = [];
  };

  before(async () => {
    root = await mkdtemp(join(tmpdir(), 'veltrane-sign-ins-'));
    await mkdir(join(root, 'cdn'));
    await publishBuild(join(root, 'cdn'), { version: '0.9.0', hubAddress: 'hub.sign-ins.test:7777' });
    // Slow enough that the download is still running when the test looks.
    cdn = await serveDirectory(join(root, 'cdn'), { bytesPerSecond: 64 * 1024 });
    desktop = await startDesktop(root);
  });

  after(async () => {
    stopBurners();
    await launcher?.delete();
    await desktop?.stop();
    await cdn?.close();
    const tail = launcher && (await logTail(launcher.log));
    if (tail) console.log(`--- ${launcher.log}\n${tail}`);
    await rm(root, { recursive: true, force: true });
  });

  step(`signs in and out ${SIGN_INS} times under load, reaching the home view each time`, async () => {
    launcher = await openLauncher(desktop, { env: { KESS_DEV_MODE: '1', KESS_NAKAMA_URL: 'http://127.0.0.1:9', KESS_CDN_URL: cdn.url } });
    await waitForText(launcher, 'COME ABOARD', 30_000);
    burners = Array.from({ length: BURNERS }, () => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
    const loads = [];
    for (let round = 1; round <= SIGN_INS; round++) {
      await settled('login', `the sign-in view before sign-in ${round}`);
      assert.ok(await launcher.execute(FILL, ['input[type="email"]', 'tester@dev.local']));
      assert.ok(await launcher.execute(FILL, ['input[type="password"]', 'anything-goes']));
      const start = Date.now();
      await clickButton(launcher, 'COME ABOARD');
      await settled('home', `the home view after sign-in ${round}`);
      timings.push(Date.now() - start);
      loads.push(loadavg()[0]);
      await clickButton(launcher, 'SETTINGS', { within: '.home-screen' });
      await settled('settings', `the settings view in round ${round}`);
      await clickButton(launcher, 'LOG OUT');
    }
    await settled('login', 'the sign-in view after the last sign-out');
    stopBurners();
    console.log(`sign-in to a settled home view, ms: ${timings.join(' ')}; load ${Math.min(...loads).toFixed(1)}-${Math.max(...loads).toFixed(1)} on ${availableParallelism()} cores`);
  });

  step('starts the download with one click on DEPLOY after the page has rested', async () => {
    // Another road's stand-in game running on this machine would turn DEPLOY into IN FLIGHT.
    const release = await holdGameLock();
    try {
      assert.ok(await launcher.execute(FILL, ['input[type="email"]', 'tester@dev.local']));
      assert.ok(await launcher.execute(FILL, ['input[type="password"]', 'anything-goes']));
      await clickButton(launcher, 'COME ABOARD');
      await settled('home', 'the home view');
      await waitFor(launcher, "return document.querySelector('.launch-button-wrap')?.dataset.state === 'not_installed'", { what: 'DEPLOY' });
      await sleep(20_000);
      // One click, not retried: WebDriver's click waits for the button to stand still.
      await launcher.click(await launcher.find('css selector', '.launch-button'));
      await waitFor(launcher, "return document.querySelector('.launch-button-wrap')?.dataset.state === 'installing'", { timeoutMs: 10_000, what: 'the download to start' });
      await screenshot(launcher, 'sign-ins-deploy-after-rest', 0);
    } finally {
      await release();
    }
  });
});
