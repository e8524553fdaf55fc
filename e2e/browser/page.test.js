// The built page (dist/) in Debian's chromium, against a scripted stand-in for the shell's bridge.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchChromium, watchProblems } from './chromium.js';
import { PILOT_SESSION, PILOT_SETTINGS, installFakeBridge } from './fakeBridge.js';
import { serveDist } from './staticServer.js';

const here = dirname(fileURLToPath(import.meta.url));
const dist = resolve(here, '../../dist');
const artifacts = resolve(here, '../artifacts');
mkdirSync(artifacts, { recursive: true });

const HOUR = 3_600_000;
const iso = (msAgo) => new Date(Date.now() - msAgo).toISOString();

const baseConfig = {
  storedToken: null,
  restoreDelayMs: 0,
  installed: false,
  downloadBytes: 1_610_612_736,
  downloadMs: 3_000,
  finalizeMs: 1_500,
  session: PILOT_SESSION,
  settings: PILOT_SETTINGS,
  news: [
    {
      id: 'n1',
      title: 'Playtest wave three is live',
      body: 'New **capital hulls** and a *reworked* jump drive. Read the [patch notes](https://example.com/notes) or the [local page](/notes).\n\n- Carrier wings\n- `warp_speed` tuning\n\n<b>raw</b>',
      category: 'update',
      image_url: null,
      published_at: iso(0.5 * HOUR),
    },
    {
      id: 'n2',
      title: 'Hotfix 0.9.1',
      body: 'Fixed a crash when docking at a **derelict station**.',
      category: 'hotfix',
      image_url: null,
      published_at: iso(5 * HOUR),
    },
    {
      id: 'n3',
      title: 'Fleet tournament announced',
      body: 'Sign-ups open next week.',
      category: 'tournament',
      image_url: null,
      published_at: iso(72 * HOUR),
    },
  ],
};

if (!existsSync(join(dist, 'index.html')))
  throw new Error('dist/ is missing: run npm run build first');

let server;
let browser;

before(async () => {
  server = await serveDist(dist);
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function openPage(overrides = {}, viewport = { width: 1280, height: 800 }, initScript) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  page.setDefaultTimeout(30_000); // a guard against a hang: the page answers in well under a second
  // Fonts, styles and scripts all come from the page's own files: nothing leaves its origin.
  const problems = watchProblems(page, server.url);
  await page.addInitScript(installFakeBridge, { ...baseConfig, ...overrides });
  if (initScript) await page.addInitScript(initScript);
  await page.goto(server.url);
  return { page, context, problems };
}

const calls = (page, name) =>
  page.evaluate((n) => window.__fakeCalls.filter((c) => c.name === n), name);
const shot = (page, name) => page.screenshot({ path: join(artifacts, `${name}.png`) });

// Elements under `scope` that can scroll on an axis ('x' or 'y'), with their figures.
const scrollers = (page, scope, axis) =>
  page.evaluate(
    ([scope, axis]) =>
      [...document.querySelectorAll(`${scope}, ${scope} *`)]
        .filter((el) => {
          const overflow = getComputedStyle(el)[axis === 'x' ? 'overflowX' : 'overflowY'];
          const [scroll, client] =
            axis === 'x' ? [el.scrollWidth, el.clientWidth] : [el.scrollHeight, el.clientHeight];
          return ['auto', 'scroll'].includes(overflow) && scroll > client;
        })
        .map(
          (el) =>
            `${el.tagName}.${el.className}: ${axis === 'x' ? `${el.scrollWidth} > ${el.clientWidth}` : `${el.scrollHeight} > ${el.clientHeight}`}`,
        ),
    [scope, axis],
  );

// Runs in the page before its scripts. A view item's half is read from its animation rather than
// from samples of the page over time: a loaded machine may draw no frame in a whole half, and the
// page then ends it by its clock with the values never moved. Each animation started on a view item
// is recorded with the number of items present then, and the values it shows at points of its half,
// read by seeking it there and back within one task, so the page never sees the seek. The most
// items present after any change of the document is kept too.
function recordViewHalves() {
  const halves = [];
  window.__viewHalves = halves;
  window.__mostViewItems = 0;
  const count = () => document.querySelectorAll('[data-view]').length;
  new MutationObserver(() => {
    window.__mostViewItems = Math.max(window.__mostViewItems, count());
  }).observe(document, { childList: true, subtree: true });
  const animate = Element.prototype.animate;
  Element.prototype.animate = function (...args) {
    const animation = animate.apply(this, args);
    const view = this.dataset?.view;
    if (view === undefined) return animation;
    const half = { view, items: count(), samples: [] };
    halves.push(half);
    // The page sets the start time once the call returns, so the half is read after its code.
    queueMicrotask(() => {
      const start = animation.startTime;
      for (const ms of [0, 30, 100, 200]) {
        animation.currentTime = ms;
        const style = getComputedStyle(this);
        const m = new DOMMatrixReadOnly(style.transform === 'none' ? undefined : style.transform);
        half.samples.push({ opacity: Number(style.opacity), x: m.m41 });
      }
      animation.startTime = start;
    });
    return animation;
  };
}

// The one view item present, `view`, with no animation left on it.
const settled = (view) => {
  const items = document.querySelectorAll('[data-view]');
  return items.length === 1 && items[0].dataset.view === view && !items[0].getAnimations().length;
};

describe('launcher page in chromium', { timeout: 240_000 }, () => {
  it('goes from the splash to sign-in to home, then downloads to ENTER THE FRAY', async () => {
    const { page, context, problems } = await openPage({
      holdRestore: true,
      holdDownload: true,
    });
    try {
      await page.getByText('Establishing uplink').waitFor();
      await shot(page, '01-splash');
      await page.evaluate(() => window.__fakeRestore.release());

      await page.getByText('COME ABOARD').waitFor();
      await page.waitForTimeout(800);
      await shot(page, '02-sign-in');
      assert.deepEqual(await calls(page, 'get_session'), [], 'no restore without a stored token');

      await page.getByRole('tab', { name: 'Register' }).click();
      await page.getByText('New commission').waitFor();
      await page.getByLabel('Commander Name').fill('Admiral Vance');
      await shot(page, '02b-register');
      await page.getByRole('tab', { name: 'Sign In' }).click();

      await page.getByLabel('Email').fill('pilot@example.com');
      await page.getByLabel('Password', { exact: true }).fill('hunter2hunter2');
      await page.getByRole('button', { name: 'COME ABOARD' }).click();

      await page.getByText('DEPLOY', { exact: true }).waitFor();
      await page.locator('.news-card').first().waitFor();
      await page.waitForTimeout(900);
      await shot(page, '03-home');
      // The plate's stage reaches beyond it without moving it: the plate fills its 420 x 92 place,
      // and the glow (18 px beyond the plate) and the ring at its largest (scale 1.045) lie inside
      // the stage, which clips what it holds.
      const plate = await page.evaluate(() => {
        const box = (q) => {
          const el = document.querySelector(q);
          const r = el.getBoundingClientRect();
          return { left: r.left, top: r.top, width: el.offsetWidth, height: el.offsetHeight };
        };
        return Object.fromEntries(
          ['wrap', 'stage', 'glow', 'ring', 'button'].map((k) => [
            k,
            box(k === 'wrap' ? '.launch-button-wrap' : `.launch-${k}`),
          ]),
        );
      });
      assert.deepEqual(plate.button, { ...plate.wrap, width: 420, height: 92 });
      assert.deepEqual([plate.ring.width, plate.ring.height], [420, 92]);
      assert.deepEqual(
        [plate.glow.left, plate.glow.top, plate.glow.width, plate.glow.height],
        [plate.wrap.left - 18, plate.wrap.top - 18, 456, 128],
      );
      const room = (dx, dy) =>
        plate.stage.left <= plate.wrap.left - dx &&
        plate.stage.top <= plate.wrap.top - dy &&
        plate.stage.width >= 420 + 2 * dx &&
        plate.stage.height >= 92 + 2 * dy;
      assert.ok(room(18, 18) && room(0.0225 * 420, 0.0225 * 92), JSON.stringify(plate));
      assert.deepEqual((await calls(page, 'login'))[0].args, {
        email: 'pilot@example.com',
        password: 'hunter2hunter2',
      });
      assert.deepEqual((await calls(page, 'plugin:token-store|save'))[0].args, {
        token: 'refresh-1',
      });
      assert.equal(await page.evaluate(() => localStorage.getItem('kess_remembered_login')), null);

      await page.getByText('DEPLOY', { exact: true }).click();
      await page.getByText('DEPLOYING').waitFor();
      await page.waitForFunction(() => {
        const el = document.querySelector('[data-testid="launch-percent"]');
        return el && parseInt(el.textContent, 10) >= 30;
      });
      await shot(page, '04-downloading');
      assert.match(await page.locator('.download-stats').innerText(), /FILES.*GB.*\/S/s);
      assert.deepEqual((await calls(page, 'download_update'))[0].args, { channel: 'playtest' });

      await page.evaluate(() => window.__fakeDownload.release());
      await page.getByText('FINALIZING').waitFor();
      await page.evaluate(() => window.__fakeDownload.finish());
      await page.getByText('ENTER THE FRAY').waitFor();
      await page.getByText('Game installed. Ready to engage.').waitFor();
      await shot(page, '05-ready');
      assert.equal(await page.getByTestId('game-status').innerText(), 'READY TO PLAY');
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  it('restores a stored session and shows the news cards', async () => {
    const { page, context, problems } = await openPage({
      storedToken: 'stored-1',
      installed: true,
    });
    try {
      await page.getByText('ENTER THE FRAY').waitFor();
      assert.deepEqual((await calls(page, 'get_session'))[0].args, { refreshToken: 'stored-1' });
      const cards = page.locator('.news-card');
      await cards.nth(2).waitFor();
      await page.waitForTimeout(900);
      await page.locator('main').evaluate((m) => m.scrollTo(0, m.scrollHeight));
      await page.waitForTimeout(300);
      await shot(page, '06-news');

      assert.equal(await cards.count(), 3);
      const first = cards.nth(0);
      assert.equal(await first.locator('.badge').innerText(), 'UPDATE');
      assert.equal(await first.getByText('NEW', { exact: true }).count(), 1);
      assert.equal(await first.getByText('Just now').count(), 1);
      assert.equal(await first.locator('b').count(), 0, 'raw HTML is not rendered');
      assert.match(await first.innerText(), /<b>raw<\/b>/);
      assert.equal(await cards.nth(1).getByText('5h ago').count(), 1);
      const third = cards.nth(2);
      assert.equal(await third.locator('.badge.badge-update').innerText(), 'TOURNAMENT');
      assert.equal(await third.getByText('NEW', { exact: true }).count(), 0);

      await first.getByRole('link', { name: 'patch notes' }).click();
      await first.getByRole('link', { name: 'local page' }).click();
      await page.waitForTimeout(200);
      assert.deepEqual(
        (await calls(page, 'plugin:shell|open')).map((c) => c.args),
        [{ path: 'https://example.com/notes' }],
      );
      assert.equal(new URL(page.url()).pathname, '/', 'the page stays in its window');

      const fonts = await page.evaluate(async () => {
        await document.fonts.ready;
        return ['12px Michroma', '12px "IBM Plex Mono"', '12px "IBM Plex Sans"'].map((f) =>
          document.fonts.check(f),
        );
      });
      assert.deepEqual(fonts, [true, true, true]);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  // Also with the document timeline held still through the change, as on a machine too busy to
  // draw a frame in either half: each half then ends by its clock.
  for (const held of [false, true])
    it(`changes views in two halves, the outgoing item gone before the incoming one enters${held ? ', the timeline held' : ''}`, async () => {
      const { page, context, problems } = await openPage(
        { storedToken: 'stored-1', installed: true },
        undefined,
        recordViewHalves,
      );
      try {
        await page.getByText('ENTER THE FRAY').waitFor();
        await page.waitForFunction(settled, 'home', { polling: 50 });
        const before = await page.evaluate(() => window.__viewHalves.length);
        if (held) {
          const cdp = await context.newCDPSession(page);
          await cdp.send('Animation.enable');
          await cdp.send('Animation.setPlaybackRate', { playbackRate: 0 });
        }
        await page.keyboard.press('Control+Comma');
        await page.waitForFunction(settled, 'settings', { polling: 50 });
        const { halves, mostItems } = await page.evaluate(() => ({
          halves: window.__viewHalves,
          mostItems: window.__mostViewItems,
        }));
        assert.equal(mostItems, 1, 'one item at a time');
        // The outgoing item's half, then the incoming one's, begun once it stands alone.
        const changed = halves.slice(before);
        assert.deepEqual(
          changed.map((h) => [h.view, h.items]),
          [
            ['home', 1],
            ['settings', 1],
          ],
        );
        const [exit, entry] = changed;
        // Out: from where it stands, fading while it moves left, never further than 40 px.
        assert.deepEqual(exit.samples[0], { opacity: 1, x: 0 });
        // In: from 40 px to the right, fading in while it comes to its place.
        assert.deepEqual(entry.samples[0], { opacity: 0, x: 40 });
        for (const [half, sign] of [
          [exit, -1],
          [entry, 1],
        ]) {
          const moving = half.samples.slice(1);
          const mid = (s) => s.opacity > 0 && s.opacity < 1 && sign * s.x > 0 && sign * s.x < 40;
          assert.ok(moving.every(mid), `${half.view} mid-way: ${JSON.stringify(half.samples)}`);
          // Both go left; the outgoing one fades out, the incoming one in.
          const ordered = half.samples.every(
            (s, i, all) =>
              i === 0 || (sign * (s.opacity - all[i - 1].opacity) > 0 && s.x < all[i - 1].x),
          );
          assert.ok(ordered, `${half.view} moves one way: ${JSON.stringify(half.samples)}`);
        }
        // Standing still means no animation is left on the item, so its own style shows.
        assert.deepEqual(
          await page.locator('[data-view]').evaluate((el) => {
            const style = getComputedStyle(el);
            return [el.getAnimations().length, Number(style.opacity), style.transform];
          }),
          [0, 1, 'none'],
        );
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });

  it('opens the settings view, saves a toggle and applies a picked folder', async () => {
    const { page, context, problems } = await openPage({
      storedToken: 'stored-1',
      installed: true,
    });
    try {
      await page.getByText('ENTER THE FRAY').waitFor();
      await page.keyboard.press('Control+Comma');
      await page.getByText('Veltrane Launcher v1.2.3').waitFor();
      await page.waitForTimeout(600);
      await shot(page, '07-settings');

      await page
        .locator('.toggle-row', { hasText: 'Sound Effects' })
        .locator('.toggle-track')
        .click();
      await page.getByText('SAVED', { exact: true }).waitFor();
      const saved = (await calls(page, 'save_settings')).at(-1).args.settings;
      assert.deepEqual(saved, { ...baseConfig.settings, sound_effects: false });

      await page.getByRole('button', { name: 'BROWSE' }).click();
      await page.getByRole('button', { name: 'APPLY' }).waitFor();
      assert.equal(
        await page.getByLabel('Install Path').inputValue(),
        '/home/pilot/Games/Veltrane',
      );
      await page.getByRole('button', { name: 'APPLY' }).click();
      await page.getByRole('button', { name: 'APPLY' }).waitFor({ state: 'detached' });
      const names = (await page.evaluate(() => window.__fakeCalls.map((c) => c.name))).filter((n) =>
        ['set_install_path', 'save_settings'].includes(n),
      );
      assert.deepEqual(names, ['save_settings', 'set_install_path', 'save_settings']);
      assert.deepEqual((await calls(page, 'plugin:dialog|open'))[0].args, {
        options: { multiple: false, directory: true, title: 'Select Install Location' },
      });

      await page.getByRole('button', { name: 'UNINSTALL GAME' }).click();
      await page.getByText('Are you sure? Click the same button again to proceed.').waitFor();
      await shot(page, '08-settings-armed');

      await page.keyboard.press('Escape');
      await page.getByText('ENTER THE FRAY').waitFor();
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });

  for (const viewport of [
    { width: 1280, height: 800 },
    { width: 960, height: 640 },
  ]) {
    const size = `${viewport.width}x${viewport.height}`;
    it(`fits the sign-in card and the reset form without scrolling at ${size}`, async () => {
      const { page, context, problems } = await openPage({}, viewport);
      try {
        await page.getByText('COME ABOARD').waitFor();
        await page.waitForTimeout(900);
        assert.deepEqual(
          await scrollers(page, '.login-screen', 'x'),
          [],
          'nothing scrolls sideways',
        );
        assert.deepEqual(await scrollers(page, '.login-screen', 'y'), [], 'the sign-in form fits');

        await page.getByLabel('Email').fill('pilot@example.com');
        await page.getByRole('button', { name: 'Forgot password?' }).click();
        await page.getByRole('button', { name: 'I have a reset code' }).click();
        await page.getByLabel('Confirm Password').waitFor();
        // The longest the card gets: the reset form with a message in the error banner.
        await page.getByRole('button', { name: 'RESET PASSWORD' }).click();
        await page.getByText('Reset code is required.').waitFor();
        await page.waitForTimeout(600);
        await shot(page, `09-reset-form-${size}`);
        assert.deepEqual(
          await scrollers(page, '.login-screen', 'x'),
          [],
          'nothing scrolls sideways',
        );
        assert.deepEqual(await scrollers(page, '.login-screen', 'y'), [], 'the reset form fits');
        const card = await page.locator('.login-screen .plate').boundingBox();
        const reset = await page.getByRole('button', { name: 'RESET PASSWORD' }).boundingBox();
        const back = await page.getByRole('button', { name: 'Back to sign in' }).boundingBox();
        assert.ok(
          reset.y >= card.y && back.y + back.height <= card.y + card.height,
          `RESET PASSWORD and the way back lie inside the card: ${JSON.stringify({ card, reset, back })}`,
        );
        assert.ok(
          card.y + card.height <= viewport.height - 24,
          'the card ends above the status bar',
        );
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }
  it('keeps the 34 px mark beside a 32-character name, and shows LOG OUT working until it ends', async () => {
    const name = 'Commander Aleksandrovna Whitfield'.slice(0, 32);
    const { page, context, problems } = await openPage({
      storedToken: 'stored-1',
      installed: true,
      session: { ...baseConfig.session, display_name: name },
      holdLogout: true,
    });
    try {
      await page.getByText('ENTER THE FRAY').waitFor();
      const mark = await page.locator('.home-screen aside svg').first().boundingBox();
      assert.deepEqual([Math.round(mark.width), Math.round(mark.height)], [34, 34]);

      await page.getByRole('button', { name: 'Settings' }).click();
      await page.getByRole('button', { name: 'LOG OUT' }).click();
      const busy = page.locator('button[aria-busy="true"]');
      await busy.waitFor();
      assert.equal(
        await busy.evaluate((b) => getComputedStyle(b).opacity),
        '1',
        'the busy button is not dimmed',
      );
      // On a busy machine the pulse is stepped with the paced starfield, a few times a second:
      // it is sampled until three levels are seen, for at most 10 s.
      const seen = new Set();
      for (const end = Date.now() + 10_000; seen.size <= 2 && Date.now() < end;) {
        seen.add(
          await busy
            .locator('span')
            .evaluate((s) => Number(getComputedStyle(s).opacity).toFixed(2)),
        );
        await page.waitForTimeout(150);
      }
      assert.ok(seen.size > 2, `the text pulses: ${[...seen]}`);
      await page.evaluate(() => window.__fakeLogout.release());
      await page.getByText('COME ABOARD').waitFor();
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
});
