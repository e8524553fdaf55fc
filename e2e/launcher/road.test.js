// The real launcher in its real window, driven through WebKitWebDriver along a player's road:
// registration against the game server, a first install from the CDN with live progress, a launch
// of the game with the session in its environment, the settings view, uninstall, a restart that
// keeps the player signed in, sign-out and sign-in again.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { startGameServer } from '../fixtures/game-server.js';
import { publishBuild, sha256Hex } from '../fixtures/sample-build.js';
import { readStandinRecord } from '../fixtures/standin-record.js';
import { serveDirectory } from '../fixtures/static-server.js';
import { startDesktop } from '../support/desktop.js';
import { holdGameLock } from '../support/game-lock.js';
import {
  clickButton,
  findButton,
  invokeCommand,
  openLauncher,
  screenshot,
  shownSince,
  shownText,
  typeInto,
  waitFor,
  waitForNoText,
  waitForText,
  watchForText,
  whenInteractable,
} from '../support/launcher.js';
import { stopPid } from '../support/processes.js';
import { filesHolding, launcherMissing, logTail, readSettingsFile, road } from '../support/road.js';

const PLAYER = { name: 'Nova Reyes', email: 'nova.reyes@fleet.test', password: 'starlight-77' };
const HUB = 'hub.road.veltrane.test:7777';
const DISPATCH = { id: 'fleet-exercise', title: 'Fleet exercise over the Pacific', body: 'All wings report to **Station Kestrel**.', category: 'event', published_at: '2026-01-02T10:00:00Z' };

// The time limit covers a wait for another road that holds the game lock.
describe('the launcher road', { skip: launcherMissing() ?? false, timeout: 900_000 }, () => {
  const { step } = road();
  const INSTALL = 'installs the game from the CDN with live progress';
  const SWITCHES = 'saves the switches of the settings view to launcher_settings.json';
  const UNINSTALL = 'uninstalls the game after the second click';
  const FOLDER = 'changes the install folder, refusing a relative one';
  const RESTART = 'keeps the player signed in across a restart, behind the splash';
  const SIGN_OUT = 'signs out to the sign-in screen and ends the session on the server';

  let root;
  let server;
  let cdn;
  let build;
  let desktop;
  let launcher;
  let gamePid = 0;
  let releaseGameLock;
  const record = () => join(root, 'game-record.txt');

  const launcherEnv = () => ({
    KESS_NAKAMA_URL: server.url,
    KESS_NAKAMA_KEY: server.serverKey,
    KESS_CDN_URL: cdn.url,
    KESS_HUB_ADDRESS: 'configured.hub.test:1',
    VELTRANE_STANDIN_RECORD: record(),
    VELTRANE_STANDIN_SECONDS: '60',
  });
  const waitForState = (state, timeoutMs = 30_000) =>
    waitFor(launcher, "return document.querySelector('.launch-button-wrap')?.dataset.state === arguments[0]", {
      args: [state],
      timeoutMs,
      what: `the launch button in state ${state}`,
    });
  const invoke = (name, args = {}) => invokeCommand(launcher, name, args);
  const clickLaunch = () => whenInteractable(async () => launcher.click(await launcher.find('css selector', '.launch-button')));
  const openSettings = async () => {
    await clickButton(launcher, 'SETTINGS', { within: '.home-screen' });
    await waitForText(launcher, 'Uninstall Everything');
  };
  const backHome = async () => {
    await clickButton(launcher, 'BACK', { within: '.settings-screen' });
    await waitFor(launcher, "return !!document.querySelector('.launch-button-wrap')", { what: 'the home view' });
  };
  const toggle = async (label) => {
    const track = await waitFor(
      launcher,
      "const input = document.querySelector(`input[aria-label='${arguments[0]}']`); return input?.closest('.toggle')?.querySelector('.toggle-track') ?? null;",
      { args: [label], what: `the switch ${label}` },
    );
    await launcher.click(Object.values(track)[0]);
  };

  before(async () => {
    releaseGameLock = await holdGameLock();
    root = await mkdtemp(join(tmpdir(), 'veltrane-road-'));
    server = await startGameServer({ sessionSeconds: 3600, news: [{ key: 'exercise', value: DISPATCH }] });
    await mkdir(join(root, 'cdn'));
    build = await publishBuild(join(root, 'cdn'), { version: '0.9.0', hubAddress: `  ${HUB}\n` });
    cdn = await serveDirectory(join(root, 'cdn'), { bytesPerSecond: 1024 * 1024 });
    desktop = await startDesktop(join(root));
  });

  after(async () => {
    if (launcher && (await launcher.execute('return 1').catch(() => null)))
      await screenshot(launcher, 'launcher-last').catch(() => {});
    await launcher?.delete();
    await stopPid(gamePid);
    await desktop?.stop();
    await cdn?.close();
    await server?.close();
    for (const log of [1, 2, 3].map((n) => join(root, `launcher-${n}.log`)))
      if (existsSync(log) && (await logTail(log))) console.log(`--- ${log}\n${await logTail(log)}`);
    await rm(root, { recursive: true, force: true });
    await releaseGameLock?.();
  });

  step('starts on the sign-in screen when nobody is signed in', async () => {
    launcher = await openLauncher(desktop, { env: launcherEnv() });
    await waitForText(launcher, 'COME ABOARD', 30_000);
    assert.equal(await launcher.title(), 'Veltrane');
    await waitForText(launcher, 'Launcher v1.2.3');
    await screenshot(launcher, 'launcher-sign-in');
  });

  step('refuses a sign-in with an e-mail address the server does not know, creating no account', async () => {
    const typo = 'nova.reyes@fleet.tset';
    await typeInto(launcher, 'input[type="email"]', typo);
    await typeInto(launcher, 'input[type="password"]', PLAYER.password);
    await clickButton(launcher, 'COME ABOARD');
    await waitForText(launcher, 'Login failed. Please check your credentials and try again.');
    assert.equal(server.accounts.has(typo), false);
    const signIn = server.requests.filter((r) => r.path === '/v2/account/authenticate/email').at(-1);
    assert.deepEqual([signIn.query, signIn.status], ['?create=false', 404]);
  });

  step('registers a new commander against the game server', async () => {
    await clickButton(launcher, 'REGISTER');
    await typeInto(launcher, 'input[autocomplete="username"]', PLAYER.name);
    await typeInto(launcher, 'input[type="email"]', PLAYER.email);
    await typeInto(launcher, 'input[type="password"]', PLAYER.password);
    await screenshot(launcher, 'launcher-register');
    await clickButton(launcher, 'ENLIST');
    await waitFor(launcher, "return document.querySelector('[data-testid=commander-name]')?.innerText", { what: 'the home view' });
    assert.equal(await launcher.execute("return document.querySelector('[data-testid=commander-name]').innerText"), 'NOVA REYES');
    const account = server.accounts.get(PLAYER.email);
    assert.ok(account, 'the account exists on the game server');
    assert.equal(account.display_name, PLAYER.name);
    assert.equal(account.password, PLAYER.password);
  });

  step('shows DEPLOY on the home view while the game is not installed', async () => {
    await waitForState('not_installed');
    await waitForText(launcher, 'DEPLOY');
    await waitForText(launcher, 'Install the game to this machine');
    assert.equal(await launcher.execute("return document.querySelector('[data-testid=game-status]').innerText"), 'NOT INSTALLED');
    await waitForText(launcher, 'Fleet dispatches');
    await waitForText(launcher, DISPATCH.title);
    assert.doesNotMatch(await shownText(launcher), /Welcome, Commander/, 'the server news, not the built-in items');
    const listing = server.requests.filter((r) => r.path === '/v2/storage/news').at(-1);
    assert.deepEqual([listing.authorization.split(' ')[0], listing.status], ['Bearer', 200]);
    await screenshot(launcher, 'launcher-home');
  });

  step(INSTALL, async () => {
    const seen = [];
    await clickLaunch();
    await waitForState('installing');
    const deadline = Date.now() + 60_000;
    let shot = false;
    while (Date.now() < deadline) {
      const now = await launcher.execute(
        "const q = (s) => document.querySelector(s); return { state: q('.launch-button-wrap')?.dataset.state ?? null, percent: q('[data-testid=launch-percent]')?.innerText ?? null, stats: q('.download-stats')?.innerText ?? null, label: q('.launch-label')?.innerText ?? null, error: q('.home-screen .error-banner')?.innerText ?? null };",
      );
      seen.push(now);
      if (!shot && now.stats && now.percent && parseInt(now.percent, 10) > 0) {
        await screenshot(launcher, 'launcher-downloading', 0);
        shot = true;
      }
      if (now.state === 'ready') break;
      assert.equal(now.error, null, 'the download failed');
      await sleep(200);
    }
    const partial = seen.filter((s) => s.percent && parseInt(s.percent, 10) > 0 && parseInt(s.percent, 10) < 100);
    assert.ok(partial.length > 0, `a percentage between 0 and 100 was shown: ${JSON.stringify(seen.slice(0, 40))}`);
    assert.ok(seen.some((s) => s.label === 'DEPLOYING'), 'the button read DEPLOYING');
    assert.ok(seen.some((s) => /files/i.test(s.stats ?? '')), 'the statistics line showed the file count');
    await waitForText(launcher, 'Game installed. Ready to engage.');
    await waitForText(launcher, 'ENTER THE FRAY');
    await waitForText(launcher, 'READY TO PLAY');
    await waitForText(launcher, 'v0.9.0');
    await screenshot(launcher, 'launcher-installed');

    const installPath = (await invoke('get_game_status')).ok.install_path;
    for (const file of build.manifest.files) {
      const bytes = await readFile(join(installPath, file.path));
      assert.equal(sha256Hex(bytes), file.hash_sha256, file.path);
    }
    const installed = JSON.parse(await readFile(join(installPath, 'installed_manifest.json'), 'utf8'));
    assert.equal(installed.version, '0.9.0');
    assert.deepEqual(installed.files, build.manifest.files);
    for (const file of build.manifest.files) assert.ok(cdn.requests.includes(`GET /playtest/0.9.0/${file.download_url} 200`), file.download_url);
  });

  step('launches the stand-in game with the session in its environment', async () => {
    const launched = 'Game client launched. Good hunting, Commander.';
    await watchForText(launcher, launched);
    await clickLaunch();
    const outcome = await waitFor(
      launcher,
      `return ${shownSince(launched)} ? 'launched' : document.querySelector('.home-screen .error-banner')?.innerText ?? null;`,
      { what: 'the launch notice or a launch error' },
    );
    assert.equal(outcome, 'launched', 'launch_game failed');
    const deadline = Date.now() + 30_000;
    while (!existsSync(record()) && Date.now() < deadline) await sleep(100);
    const game = await readStandinRecord(record());
    gamePid = game.pid;
    const { env } = game;
    assert.equal(env.KESS_NAKAMA_HOST, '127.0.0.1');
    assert.equal(env.KESS_NAKAMA_PORT, String(server.port));
    assert.equal(env.KESS_NAKAMA_KEY, server.serverKey);
    assert.equal(env.KESS_HUB_ADDRESS, HUB, 'the CDN hub address, trimmed, wins over the configured one');
    assert.equal('KESS_TOLVANE_ENDPOINT' in env, false);
    const account = await fetch(`${server.url}/v2/account`, { headers: { Authorization: `Bearer ${env.KESS_AUTH_TOKEN}` } });
    assert.equal(account.status, 200, 'KESS_AUTH_TOKEN is a live session of the player');
    assert.equal((await account.json()).email, PLAYER.email);
    const renewed = await fetch(`${server.url}/v2/account/session/refresh`, {
      method: 'POST',
      headers: { Authorization: `Basic ${Buffer.from(`${server.serverKey}:`).toString('base64')}` },
      body: JSON.stringify({ token: env.KESS_REFRESH_TOKEN }),
    });
    assert.equal(renewed.status, 200, 'KESS_REFRESH_TOKEN renews the session');

    await waitForState('running');
    await waitForText(launcher, 'IN FLIGHT');
    await waitForText(launcher, 'IN GAME');
    await screenshot(launcher, 'launcher-in-flight');
  });

  step('refuses to uninstall while the game runs, after the two-click confirmation', async () => {
    await openSettings();
    await clickButton(launcher, 'UNINSTALL GAME');
    await waitForText(launcher, 'Are you sure? Click the same button again to proceed.');
    await findButton(launcher, 'CLICK AGAIN TO CONFIRM');
    await clickButton(launcher, 'UNINSTALL EVERYTHING');
    await findButton(launcher, 'UNINSTALL GAME');
    assert.equal((await launcher.findAll('xpath', "//button[normalize-space(.)='CLICK AGAIN TO CONFIRM']")).length, 1, 'only one button is armed');
    await clickButton(launcher, 'CANCEL', { within: '.uninstall-panel' });
    await waitForNoText(launcher, 'Are you sure?');
    await clickButton(launcher, 'UNINSTALL GAME');
    await clickButton(launcher, 'CLICK AGAIN TO CONFIRM');
    await waitForText(launcher, 'Close the game before uninstalling.');
    await findButton(launcher, 'UNINSTALL GAME');
    const status = (await invoke('get_game_status')).ok;
    assert.equal(status.installed, true, 'the game files are still there');
  });

  step('returns to ENTER THE FRAY when the game ends', async () => {
    await stopPid(gamePid);
    await backHome();
    await waitForState('ready');
    await waitForText(launcher, 'ENTER THE FRAY');
  });

  // The settings part of the road needs an installed game, not a launch: it starts from the home
  // view with no game running, whatever the launch steps left behind.
  step(SWITCHES, async () => {
    await stopPid(gamePid);
    if (await launcher.execute("return !!document.querySelector('.settings-screen')")) await backHome();
    await openSettings();
    const before = await readSettingsFile(desktop).catch(() => ({}));
    assert.notEqual(before.auto_update, false);
    await toggle('Auto-Update');
    await waitForText(launcher, 'SAVED');
    await waitFor(launcher, "return document.querySelector(`input[aria-label='Auto-Update']`)?.checked === false", { what: 'Auto-Update off' });
    assert.equal((await readSettingsFile(desktop)).auto_update, false);
    await toggle('Sound Effects');
    await waitFor(launcher, "return document.querySelector(`input[aria-label='Sound Effects']`)?.checked === false", { what: 'Sound Effects off' });
    const saved = await readSettingsFile(desktop);
    assert.equal(saved.sound_effects, false);
    assert.equal(saved.auto_update, false);
    assert.equal(saved.minimize_to_tray, false);
    assert.equal(saved.build_channel, 'playtest');
    await screenshot(launcher, 'launcher-settings');
  }, { needs: [INSTALL] });

  step(UNINSTALL, async () => {
    await clickButton(launcher, 'UNINSTALL GAME');
    await clickButton(launcher, 'CLICK AGAIN TO CONFIRM');
    await waitForText(launcher, 'Game files removed. Reinstall any time with DEPLOY on the home screen.');
    const status = (await invoke('get_game_status')).ok;
    assert.equal(status.installed, false);
    assert.equal(existsSync(join(status.install_path, 'Veltrane.exe')), false);
    await launcher.execute("document.querySelector('.uninstall-panel').scrollIntoView({ block: 'center' })");
    await screenshot(launcher, 'launcher-uninstalled');
  }, { needs: [SWITCHES] });

  step(FOLDER, async () => {
    const field = 'input[aria-label="Install Path"]';
    await typeInto(launcher, field, 'games/veltrane');
    await clickButton(launcher, 'APPLY');
    await waitForText(launcher, 'Install path must be an absolute path.');
    const target = join(root, 'games', 'Veltrane');
    await typeInto(launcher, field, target);
    await waitForNoText(launcher, 'Install path must be an absolute path.');
    await clickButton(launcher, 'APPLY');
    await waitForText(launcher, 'SAVED');
    await waitFor(launcher, "return !document.querySelector('.apply-row')", { what: 'the apply row to go' });
    const saved = await readSettingsFile(desktop);
    assert.equal(saved.install_path, target);
    assert.equal(saved.auto_update, false, 'the earlier switch change is kept');
    await backHome();
    await waitForState('not_installed');
    await clickLaunch();
    await waitForState('ready', 60_000);
    assert.ok(existsSync(join(target, 'Veltrane.exe')), 'the game went to the new folder');
    assert.ok(existsSync(join(target, 'installed_manifest.json')));
  }, { needs: [UNINSTALL] });

  step(RESTART, async () => {
    await launcher.delete();
    launcher = null;
    // The restore is held until the splash has been seen, however long the start takes.
    let releaseRefresh;
    server.delays.set('/v2/account/session/refresh', new Promise((ok) => (releaseRefresh = ok)));
    const refreshesBefore = server.requests.filter((r) => r.path === '/v2/account/session/refresh').length;
    try {
      launcher = await openLauncher(desktop, { env: launcherEnv() });
      await waitFor(launcher, "return !!document.querySelector('.splash')", { what: 'the splash' });
      await waitForText(launcher, 'Establishing uplink');
      await screenshot(launcher, 'launcher-splash', 300);
    } finally {
      // Released on a failure too, so that the report's own calls find the launcher answering.
      server.delays.delete('/v2/account/session/refresh');
      releaseRefresh();
    }
    await waitFor(launcher, "return document.querySelector('[data-testid=commander-name]')?.innerText", { what: 'the home view' });
    assert.equal(await launcher.execute("return document.querySelector('[data-testid=commander-name]').innerText"), 'NOVA REYES');
    assert.equal(server.requests.filter((r) => r.path === '/v2/account/session/refresh').length, refreshesBefore + 1);
    await waitForState('ready');

    const refresh = (await invoke('plugin:token-store|load')).ok;
    assert.ok(refresh, 'the refresh token is in the keyring');
    const inClear = await filesHolding(desktop.env.HOME, refresh, ['/keyrings/']);
    assert.deepEqual(inClear, [], 'no file but the keyring holds the refresh token');
  }, { needs: [FOLDER] });

  step(SIGN_OUT, async () => {
    const logoutsBefore = server.requests.filter((r) => r.path === '/v2/session/logout').length;
    const refresh = (await invoke('plugin:token-store|load')).ok;
    await openSettings();
    await waitForText(launcher, PLAYER.name);
    await clickButton(launcher, 'LOG OUT');
    await waitForText(launcher, 'COME ABOARD');
    const logouts = server.requests.filter((r) => r.path === '/v2/session/logout');
    assert.equal(logouts.length, logoutsBefore + 1);
    assert.equal(logouts.at(-1).status, 200);
    assert.equal(JSON.parse(logouts.at(-1).body).refresh_token, refresh);
    assert.equal((await invoke('plugin:token-store|load')).ok, null, 'the stored token is gone');
    const renewal = await invoke('get_session', { refreshToken: refresh });
    assert.equal(renewal.err, 'Session expired. Please log in again.', 'the old refresh token is refused');
  }, { needs: [RESTART] });

  step('signs in again, refusing a wrong password first', async () => {
    await typeInto(launcher, 'input[type="email"]', PLAYER.email);
    await typeInto(launcher, 'input[type="password"]', 'not-the-password');
    await clickButton(launcher, 'COME ABOARD');
    await waitFor(launcher, "return document.querySelector('.error-banner')?.innerText", { what: 'the error banner' });
    assert.match(await shownText(launcher), /check your credentials/i);
    await screenshot(launcher, 'launcher-sign-in-refused');
    await typeInto(launcher, 'input[type="password"]', PLAYER.password);
    await clickButton(launcher, 'COME ABOARD');
    await waitFor(launcher, "return document.querySelector('[data-testid=commander-name]')?.innerText === 'NOVA REYES'", { what: 'the home view' });
    await waitForState('ready');
  }, { needs: [SIGN_OUT] });
});
