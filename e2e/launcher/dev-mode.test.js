// Development mode (KESS_DEV_MODE=1): sign-in and sign-out answer inside the launcher, without a
// word to the game server, and the player reaches the home view.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe } from 'node:test';
import { startGameServer } from '../fixtures/game-server.js';
import { startDesktop } from '../support/desktop.js';
import { clickButton, openLauncher, screenshot, typeInto, waitFor, waitForText } from '../support/launcher.js';
import { launcherMissing, logTail, road } from '../support/road.js';

describe('development mode', { skip: launcherMissing() ?? false, timeout: 180_000 }, () => {
  const { step } = road();
  let root;
  let server;
  let desktop;
  let launcher;
  const signInCalls = () => server.requests.filter((r) => r.path.startsWith('/v2/account') || r.path === '/v2/session/logout');

  before(async () => {
    root = await mkdtemp(join(tmpdir(), 'veltrane-dev-'));
    server = await startGameServer();
    desktop = await startDesktop(root);
  });
  after(async () => {
    await launcher?.delete();
    await desktop?.stop();
    await server?.close();
    const tail = launcher && (await logTail(launcher.log));
    if (tail) console.log(`--- ${launcher.log}\n${tail}`);
    await rm(root, { recursive: true, force: true });
  });

  step('signs in with any e-mail, without asking the game server', async () => {
    launcher = await openLauncher(desktop, { env: { KESS_DEV_MODE: '1', KESS_NAKAMA_URL: server.url, KESS_CDN_URL: 'http://127.0.0.1:9' } });
    await waitForText(launcher, 'COME ABOARD', 30_000);
    await typeInto(launcher, 'input[type="email"]', 'tester@dev.local');
    await typeInto(launcher, 'input[type="password"]', 'anything-goes');
    await clickButton(launcher, 'COME ABOARD');
    await waitFor(launcher, "return document.querySelector('[data-testid=commander-name]')?.innerText", { what: 'the home view' });
    assert.equal(await launcher.execute("return document.querySelector('[data-testid=commander-name]').innerText"), 'DEV COMMANDER');
    await waitForText(launcher, 'DEPLOY');
    await screenshot(launcher, 'launcher-dev-home');
    assert.deepEqual(signInCalls(), []);
  });

  step('signs out locally', async () => {
    await clickButton(launcher, 'SETTINGS', { within: '.home-screen' });
    await clickButton(launcher, 'LOG OUT');
    await waitForText(launcher, 'COME ABOARD');
    assert.deepEqual(signInCalls(), []);
  });
});
