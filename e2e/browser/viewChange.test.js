// View changes in Debian's chromium with the page's timing disturbed: every timer, display frame
// and scheduler message comes late by its own random amount (so they arrive out of their order),
// and the document timeline is paused and resumed during the exits. Each sign-in must still end
// on the home view, and each sign-out on the sign-in view.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './chromium.js';
import { PILOT_SESSION, PILOT_SETTINGS, installFakeBridge } from './fakeBridge.js';
import { serveDist } from './staticServer.js';

const dist = resolve(dirname(fileURLToPath(import.meta.url)), '../../dist');
if (!existsSync(join(dist, 'index.html')))
  throw new Error('dist/ is missing: run npm run build first');

const config = {
  storedToken: null,
  restoreDelayMs: 0,
  installed: true,
  session: PILOT_SESSION,
  settings: PILOT_SETTINGS,
  news: [],
};

// Runs in the page before its scripts: each timer, animation frame and message-port message (the
// channel React schedules its effects by) is held back by 0 to `maxDelayMs`, drawn from a seeded
// generator, so that the page meets late and reordered callbacks the same way on every run.
function disturbTiming({ seed, maxDelayMs }) {
  let s = seed;
  const delay = () => {
    s = (Math.imul(s, 1103515245) + 12345) >>> 0;
    return (s / 2 ** 32) * maxDelayMs;
  };
  const setTimer = window.setTimeout.bind(window);
  const clearTimer = window.clearTimeout.bind(window);
  const frame = window.requestAnimationFrame.bind(window);
  const cancelFrame = window.cancelAnimationFrame.bind(window);

  // A delayed timer keeps the id of its real timer, so clearTimeout cancels it.
  window.setTimeout = (fn, ms = 0, ...args) => setTimer(fn, Number(ms) + delay(), ...args);
  window.clearTimeout = clearTimer;

  const frames = new Map();
  let nextFrame = 1;
  window.requestAnimationFrame = (fn) => {
    const id = nextFrame++;
    frames.set(id, {
      timer: setTimer(() => {
        frames.get(id).raf = frame((t) => {
          frames.delete(id);
          fn(t);
        });
      }, delay()),
    });
    return id;
  };
  window.cancelAnimationFrame = (id) => {
    const f = frames.get(id);
    if (!f) return;
    clearTimer(f.timer);
    if (f.raf) cancelFrame(f.raf);
    frames.delete(id);
  };

  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (...args) {
    setTimer(() => post.apply(this, args), delay());
  };
}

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

// The one view item present once a change has ended, or null while two are (or none is).
const settledView = (page) =>
  page.evaluate(() => {
    const items = document.querySelectorAll('[data-view]');
    return items.length === 1 && items[0].getAnimations().length === 0
      ? items[0].dataset.view
      : null;
  });

async function waitForView(page, view, what) {
  // Generous for a busy machine: a change takes 0.6 s plus the delays above.
  const until = Date.now() + 20_000;
  while (Date.now() < until) {
    if ((await settledView(page)) === view) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  const items = await page.evaluate(() =>
    [...document.querySelectorAll('[data-view]')].map(
      (el) => `${el.dataset.view} opacity ${getComputedStyle(el).opacity}`,
    ),
  );
  assert.fail(`${what}: no settled ${view} view, items: ${items.join(', ') || 'none'}`);
}

describe('view changes with late and reordered callbacks', { timeout: 600_000 }, () => {
  for (const { seed, maxDelayMs, pauseTimeline } of [
    { seed: 1, maxDelayMs: 400, pauseTimeline: false },
    { seed: 3, maxDelayMs: 700, pauseTimeline: true },
  ]) {
    it(`signs in and out 8 times (seed ${seed}, delays up to ${maxDelayMs} ms${pauseTimeline ? ', timeline paused' : ''})`, async () => {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      page.setDefaultTimeout(20_000);
      const problems = [];
      page.on('pageerror', (e) => problems.push(e.message));
      try {
        await page.addInitScript(installFakeBridge, config);
        await page.addInitScript(disturbTiming, { seed, maxDelayMs });
        const cdp = await context.newCDPSession(page);
        await cdp.send('Animation.enable');
        await page.goto(server.url);

        for (let round = 1; round <= 8; round++) {
          await waitForView(page, 'login', `round ${round}, before sign-in`);
          await page.getByLabel('Email').fill('pilot@example.com');
          await page.getByLabel('Password', { exact: true }).fill('hunter2hunter2');
          await page.getByRole('button', { name: 'COME ABOARD' }).click();
          if (pauseTimeline) {
            // Paused while the exit runs (the login command answers after 300 ms, plus delays),
            // resumed a while later, in a different phase each round.
            await page.waitForTimeout(200 + 90 * round);
            await cdp.send('Animation.setPlaybackRate', { playbackRate: 0 });
            await page.waitForTimeout(900);
            await cdp.send('Animation.setPlaybackRate', { playbackRate: 1 });
          }
          await waitForView(page, 'home', `round ${round}, sign-in`);
          await page.keyboard.press('Control+Comma');
          await waitForView(page, 'settings', `round ${round}, settings`);
          await page.getByRole('button', { name: 'LOG OUT' }).click();
          if (pauseTimeline) {
            await page.waitForTimeout(60 * round);
            await cdp.send('Animation.setPlaybackRate', { playbackRate: 0 });
            await page.waitForTimeout(700);
            await cdp.send('Animation.setPlaybackRate', { playbackRate: 1 });
          }
        }
        await waitForView(page, 'login', 'after the last sign-out');
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }
});
