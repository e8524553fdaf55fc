// The news feed of the built page (dist/) in Debian's chromium, against the scripted stand-in for
// the shell's bridge: items of 1 MB and 10 MB reach the page through the bridge uncut (as they
// would from any path that does not bound them) and leave it responsive; long words and addresses
// wrap inside their card, raw HTML blocks keep their own paragraphs, and body images that the
// window's content policy refuses show as their alternative text.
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
// One paragraph of words, `bytes` long: the layout of one enormous paragraph is part of the cost.
// Written out in the page itself, since handing megabytes to it through the test's script is slow.
const paragraph = (bytes) => ({ paragraph: bytes });
function expandNews(news) {
  const text = (v) =>
    typeof v === 'object' && v !== null && 'paragraph' in v
      ? 'Patch notes for the fleet. '.repeat(Math.ceil(v.paragraph / 27)).slice(0, v.paragraph)
      : v;
  return news.map((item) => ({ ...item, title: text(item.title), body: text(item.body) }));
}
const BODY_BOUND = 64 * 1024;

const LONG_URL = `https://forums.example.com/t/${'fleet-exercise-report-'.repeat(12)}final`;
const LAYOUT_BODY = [
  `Read the full report at ${LONG_URL} before you deploy.`,
  '',
  `Callsign ${'X'.repeat(240)} reporting in.`,
  '',
  '<div class="notice">First block</div>',
  '',
  '<div class="notice">Second block</div>',
  '',
  '![Fleet chart](data:image/png;base64,iVBORw0KGgo=) ![Hangar view](https://example.com/hangar.png)',
  '',
  '```',
  `warp --target ${'far-'.repeat(60)}away`,
  '```',
].join('\n');

const config = {
  storedToken: 'stored-1',
  restoreDelayMs: 0,
  installed: true,
  downloadBytes: 1_000_000,
  downloadMs: 3_000,
  finalizeMs: 500,
  session: PILOT_SESSION,
  settings: PILOT_SETTINGS,
};
const layoutItem = {
  id: 'layout',
  title: 'Exercise report',
  body: LAYOUT_BODY,
  category: 'event',
  image_url: null,
  published_at: iso(2 * HOUR),
};
const largeItems = [
  {
    id: 'mega',
    title: 'One megabyte',
    body: paragraph(1_000_000),
    category: 'update',
    image_url: null,
    published_at: iso(1 * HOUR),
  },
  {
    id: 'ten-mega',
    title: paragraph(1_000_000),
    body: paragraph(10_000_000),
    category: 'hotfix',
    image_url: null,
    published_at: iso(3 * HOUR),
  },
];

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

async function openHome(news, viewport = { width: 1280, height: 800 }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  page.setDefaultTimeout(30_000);
  // The page asks for nothing outside its origin: a refused image is never requested.
  const problems = watchProblems(page, server.url);
  await page.addInitScript({
    content: `(${installFakeBridge})({ ...${JSON.stringify(config)}, news: (${expandNews})(${JSON.stringify(news)}) });`,
  });
  await page.goto(server.url);
  await page.getByText('ENTER THE FRAY').waitFor();
  await page
    .locator('.news-card')
    .nth(news.length - 1)
    .waitFor();
  return { page, context, problems };
}

// How long one bridge call takes to come back to the test, page script included: a page that is
// busy laying out or parsing answers late.
async function bridgeCallMs(page) {
  const start = performance.now();
  await page.evaluate(() => window.__launcherBridge.invoke('get_game_status', {}));
  return performance.now() - start;
}

describe('news in chromium', { timeout: 240_000 }, () => {
  it('cuts a 1 MB and a 10 MB item and stays responsive while they show', async () => {
    const { page, context, problems } = await openHome([...largeItems, layoutItem]);
    try {
      const cards = await page.locator('.news-card').evaluateAll((els) =>
        els.map((el) => ({
          id: el.dataset.newsId,
          body: el.querySelector('.md-content').textContent,
          title: el.querySelector('h4').textContent,
        })),
      );
      for (const card of cards.slice(0, 2)) {
        assert.ok(card.body.length <= BODY_BOUND, `${card.id}: ${card.body.length} characters`);
        assert.ok(card.body.startsWith('Patch notes for the fleet.'), card.id);
        assert.ok(card.body.endsWith('\u2026'), card.id);
      }
      assert.ok(cards[1].title.length <= 1024 && cards[1].title.endsWith('\u2026'), cards[1].title);

      // Over three status polls (every 3 s): every bridge call comes back promptly. The bound is
      // a guard against the page being held, as it was for minutes before the items were cut: a
      // call takes under 0.2 s on a quiet machine and up to 2.1 s on two cores shared with four
      // busy loops and a second browser, so the bound is ten times that. The figures are printed.
      const figures = [];
      const until = Date.now() + 9_000;
      while (Date.now() < until) {
        figures.push(Math.round(await bridgeCallMs(page)));
        await page.waitForTimeout(250);
      }
      console.log(`bridge calls while the large items show (ms): ${figures.join(' ')}`);
      assert.ok(Math.max(...figures) < 20_000, `bridge calls took ${figures.join(', ')} ms`);
      await page.locator('main').evaluate((m) => m.scrollTo(0, 600));
      await page.waitForTimeout(300);
      await page.screenshot({ path: join(artifacts, 'news-large-items.png') });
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
    it(`lays out long words, raw HTML blocks and refused images inside the card at ${size}`, async () => {
      const { page, context, problems } = await openHome([layoutItem], viewport);
      try {
        const card = page.locator('.news-card').first();
        await card.scrollIntoViewIfNeeded();
        await page.waitForTimeout(900);
        await page.screenshot({ path: join(artifacts, `news-layout-${size}.png`) });

        const layout = await page.evaluate(() => {
          const card = document.querySelector('.news-card');
          const main = document.querySelector('.home-main');
          const box = card.getBoundingClientRect();
          const inside = [...card.querySelectorAll('.md-content *')].filter((el) => {
            const r = el.getBoundingClientRect();
            return r.width > 0 && (r.left < box.left - 0.5 || r.right > box.right + 0.5);
          });
          return {
            wide: [card, main, card.querySelector('.md-content'), ...card.querySelectorAll('pre')]
              .filter((el) => el.scrollWidth > el.clientWidth)
              .map((el) => `${el.className || el.tagName}: ${el.scrollWidth} > ${el.clientWidth}`),
            outside: inside.map((el) => el.tagName),
            cardRight: box.right,
            mainRight: main.getBoundingClientRect().right,
          };
        });
        assert.deepEqual(layout.wide, [], 'nothing is wider than its box');
        assert.deepEqual(layout.outside, [], 'every part of the body lies inside the card');
        assert.ok(layout.cardRight <= layout.mainRight, JSON.stringify(layout));

        const md = card.locator('.md-content');
        const paragraphs = await md.locator('p').allInnerTexts();
        assert.ok(paragraphs.includes('<div class="notice">First block</div>'), paragraphs);
        assert.ok(paragraphs.includes('<div class="notice">Second block</div>'), paragraphs);
        assert.equal(await md.locator('.notice').count(), 0, 'raw HTML stays text');
        assert.equal(await md.locator('img').count(), 0, 'no image the policy refuses');
        assert.deepEqual(await md.locator('.md-image-alt').allInnerTexts(), [
          'Fleet chart',
          'Hangar view',
        ]);
        assert.deepEqual(problems, []);
      } finally {
        await context.close();
      }
    });
  }
});
