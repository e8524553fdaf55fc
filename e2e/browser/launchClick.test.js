// One click on the launch button, as a player gives it: the pointer comes to rest on the button,
// is pressed, and let go a moment later, anywhere on the plate up to its edges.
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
  storedToken: 'stored-1',
  restoreDelayMs: 0,
  installed: false,
  downloadBytes: 1_610_612_736,
  downloadMs: 60_000,
  finalizeMs: 1_500,
  session: PILOT_SESSION,
  settings: PILOT_SETTINGS,
  news: [],
};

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

// Whether the plate and everything it lies in stand still: opaque, unmoved, with no animation.
function plateAtRest() {
  const still = (el) => {
    const style = getComputedStyle(el);
    const moved = style.transform !== 'none' && !new DOMMatrixReadOnly(style.transform).isIdentity;
    return style.opacity === '1' && !moved && el.getAnimations().length === 0;
  };
  const wrap = document.querySelector('.launch-button-wrap');
  for (let el = wrap; el; el = el.parentElement) if (!still(el)) return false;
  return wrap !== null;
}

describe('a click on DEPLOY', { timeout: 120_000 }, () => {
  // Points on the plate, from its left edge (dx) and its top (dy), in its unpressed size.
  for (const [where, dx, dy] of [
    ['its middle', 210, 46],
    ['2 px inside its left edge', 2, 46],
    ['2 px inside its right edge', 418, 46],
    ['1 px inside its bottom edge', 100, 91],
  ]) {
    it(`starts the download when pressed at ${where} and let go 150 ms later`, async () => {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      page.setDefaultTimeout(20_000);
      try {
        await page.addInitScript(installFakeBridge, config);
        await page.goto(server.url);
        const button = page.locator('.launch-button');
        await page.getByText('DEPLOY', { exact: true }).waitFor();
        // The button at rest where it is drawn: the view's entrance and the rise of the button's
        // column over. They end when the browser next draws, which a loaded machine may put off,
        // so the test waits for their end rather than for their time.
        await page.waitForFunction(plateAtRest, null, { polling: 50 });
        const box = await page.locator('.launch-button-wrap').boundingBox();
        await page.mouse.move(box.x + dx, box.y + dy, { steps: 4 });
        await page.waitForTimeout(400); // the hover's growth has ended
        await page.mouse.down();
        await page.waitForTimeout(150);
        await page.mouse.up();
        await page
          .waitForFunction(
            () => window.__fakeCalls.some((c) => c.name === 'download_update'),
            null,
            { timeout: 3_000 },
          )
          .catch(() => {});
        const started = await page.evaluate(() =>
          window.__fakeCalls.some((c) => c.name === 'download_update'),
        );
        assert.ok(
          started,
          `no download after the click at ${where} (button ${JSON.stringify(await button.boundingBox())})`,
        );
      } finally {
        await context.close();
      }
    });
  }
});
