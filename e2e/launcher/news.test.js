// The real launcher in its window with a news feed that holds a 1 MB and a 10 MB item on the game
// server: the launcher reads them, the page shows them cut, and while they show the window answers
// bridge calls promptly and its web process stays under 1 GB. The figures are printed; the bounds
// are guards against a held window (a bridge call once took 19 s, the web process 2.5 GB and more),
// generous for a loaded machine.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { randomBytes } from 'node:crypto';
import { startGameServer } from '../fixtures/game-server.js';
import { startDesktop } from '../support/desktop.js';
import { clickButton, invokeCommand, openLauncher, screenshot, typeInto, waitFor, waitForText } from '../support/launcher.js';
import { launcherMissing, logTail, road } from '../support/road.js';

const PLAYER = { email: 'reader@fleet.test', password: 'long-dispatches' };
const paragraph = (bytes) => 'Patch notes for the fleet. '.repeat(Math.ceil(bytes / 27)).slice(0, bytes);
const NEWS = [
  { key: 'n1', value: { id: 'mega', title: 'One megabyte', body: paragraph(1_000_000), category: 'update', published_at: '2026-01-03T00:00:00Z' } },
  { key: 'n2', value: { id: 'ten-mega', title: 'Ten megabytes', body: paragraph(10_000_000), category: 'hotfix', published_at: '2026-01-02T00:00:00Z' } },
];
const BRIDGE_CALL_GUARD_MS = 5_000;
const WEB_PROCESS_GUARD_BYTES = 1024 ** 3;

// The resident size of the launcher run's web process, found by the tag in its environment, which
// WebKit's helper processes inherit from the launcher.
function webProcessRss(tag) {
  for (const pid of readdirSync('/proc').filter((e) => /^\d+$/.test(e))) {
    try {
      if (!readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(`VELTRANE_E2E_TAG=${tag}`)) continue;
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      if (/^Name:\s+WebKitWebProces/m.test(status)) return Number(/^VmRSS:\s+(\d+) kB/m.exec(status)[1]) * 1024;
    } catch {
      // the process ended meanwhile, or is not ours to read
    }
  }
  return null;
}

describe('large news items in the window', { skip: launcherMissing() ?? false, timeout: 300_000 }, () => {
  const { step } = road();
  const tag = randomBytes(6).toString('hex');
  let root;
  let server;
  let desktop;
  let launcher;

  before(async () => {
    root = await mkdtemp(join(tmpdir(), 'veltrane-news-'));
    server = await startGameServer({ sessionSeconds: 3600, news: NEWS });
    server.addAccount(PLAYER);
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

  step('shows a 1 MB and a 10 MB item cut, answering bridge calls promptly in a light web process', async () => {
    launcher = await openLauncher(desktop, {
      env: { KESS_NAKAMA_URL: server.url, KESS_NAKAMA_KEY: server.serverKey, KESS_CDN_URL: 'http://127.0.0.1:9', VELTRANE_E2E_TAG: tag },
    });
    await waitForText(launcher, 'COME ABOARD', 30_000);
    const before = webProcessRss(tag);
    await typeInto(launcher, 'input[type="email"]', PLAYER.email);
    await typeInto(launcher, 'input[type="password"]', PLAYER.password);
    await clickButton(launcher, 'COME ABOARD');
    const cards = await waitFor(
      launcher,
      "const c = [...document.querySelectorAll('.news-card')]; return c.length === 2 ? c.map((el) => ({ id: el.dataset.newsId, length: el.querySelector('.md-content').textContent.length, end: el.querySelector('.md-content').textContent.slice(-1) })) : null;",
      { timeoutMs: 60_000, what: 'the two large news cards' },
    );
    assert.deepEqual(
      cards.map((c) => c.id),
      ['mega', 'ten-mega'],
    );
    for (const card of cards) {
      assert.ok(card.length <= 64 * 1024, `${card.id} shows ${card.length} characters`);
      assert.equal(card.end, '\u2026', `${card.id} ends in its cut`);
    }

    // Over 12 s, four game-status polls of the home view: a bridge call each 250 ms.
    const calls = [];
    const until = Date.now() + 12_000;
    while (Date.now() < until) {
      const start = performance.now();
      const answer = await invokeCommand(launcher, 'get_game_status');
      calls.push(Math.round(performance.now() - start));
      assert.ok(answer.ok, JSON.stringify(answer));
      await sleep(250);
    }
    const rss = webProcessRss(tag);
    console.log(
      `bridge calls while the items show (ms): max ${Math.max(...calls)}, median ${calls.toSorted((a, b) => a - b)[calls.length >> 1]}; ` +
        `web process ${Math.round(before / 2 ** 20)} MiB at sign-in, ${Math.round(rss / 2 ** 20)} MiB with the items shown`,
    );
    assert.ok(Math.max(...calls) < BRIDGE_CALL_GUARD_MS, `bridge calls took ${calls.join(', ')} ms`);
    assert.ok(rss !== null && rss < WEB_PROCESS_GUARD_BYTES, `web process at ${rss} bytes`);
    await screenshot(launcher, 'launcher-large-news', 0);
  });
});
