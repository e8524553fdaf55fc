// The layout of the real window at its default size (1280 x 800) and at its smallest (960 x 640):
// the sign-in card never scrolls sideways, the reset-code form fits the card, the commander's name
// breaks between words only, keyboard focus rings are whole (cut corners and the window's edge
// leave them alone), the launch button in its dark looks (downloading, IN FLIGHT), and a news card
// whose long words and address wrap inside it, whose raw HTML blocks keep their own paragraphs and
// whose refused images show as their alternative text. Screenshots of each land in e2e/artifacts/.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { startGameServer } from '../fixtures/game-server.js';
import { publishBuild, pseudoRandomBytes } from '../fixtures/sample-build.js';
import { readStandinRecord } from '../fixtures/standin-record.js';
import { serveDirectory } from '../fixtures/static-server.js';
import { startDesktop } from '../support/desktop.js';
import { holdGameLock } from '../support/game-lock.js';
import { clickButton, findButton, openLauncher, screenshot, shownSince, typeInto, waitFor, waitForText, watchForText, whenInteractable } from '../support/launcher.js';
import { stopPid } from '../support/processes.js';
import { launcherMissing, logTail, road } from '../support/road.js';

const SIZES = [
  { width: 1280, height: 800 },
  { width: 960, height: 640 },
];
const sizeName = ({ width, height }) => `${width}x${height}`;

// The player signs in against the stand-in game server, so that the news come from it.
const PLAYER = { email: 'nobody@fleet.test', password: 'anything-goes', displayName: 'Dev Commander' };
const LONG_URL = `https://forums.example.com/t/${'fleet-exercise-report-'.repeat(12)}final`;
const DISPATCH = {
  id: 'exercise-report',
  title: 'Exercise report',
  body: [
    `Read the full report at ${LONG_URL} before you deploy.`,
    '',
    `Callsign ${'X'.repeat(240)} reporting in.`,
    '',
    '<div class="notice">First block</div>',
    '',
    '<div class="notice">Second block</div>',
    '',
    '![Fleet chart](data:image/png;base64,iVBORw0KGgo=) ![Hangar view](https://example.com/hangar.png)',
  ].join('\n'),
  category: 'event',
  published_at: new Date(Date.now() - 2 * 3_600_000).toISOString(),
};

// The news card's layout: what is wider than its box or lies outside the card, the paragraphs of
// its body, its images and the alternative texts shown for them.
const NEWS_CARD = `
  const card = document.querySelector('.news-card[data-news-id="exercise-report"]');
  if (!card) return null;
  const box = card.getBoundingClientRect();
  const md = card.querySelector('.md-content');
  return {
    wide: [card, md, document.querySelector('.home-main')].filter((el) => el.scrollWidth > el.clientWidth).map((el) => el.className + ': ' + el.scrollWidth + ' > ' + el.clientWidth),
    outside: [...md.querySelectorAll('*')].filter((el) => { const r = el.getBoundingClientRect(); return r.width > 0 && (r.left < box.left - 0.5 || r.right > box.right + 0.5); }).map((el) => el.tagName),
    paragraphs: [...md.querySelectorAll('p')].map((p) => p.innerText),
    images: md.querySelectorAll('img').length,
    alts: [...md.querySelectorAll('.md-image-alt')].map((s) => s.innerText),
  };`;

// Words of the commander's name that the sidebar breaks across lines.
const BROKEN_WORDS = `
  const text = document.querySelector('[data-testid=commander-name]').firstChild;
  const broken = [];
  for (const m of text.data.matchAll(/\\S+/g)) {
    const range = document.createRange();
    range.setStart(text, m.index);
    range.setEnd(text, m.index + m[0].length);
    if (new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size > 1) broken.push(m[0]);
  }
  return broken;`;

// Elements of the view that can scroll and hold more than they show, on either axis.
const SCROLLERS = `
  const scope = arguments[0];
  return [...document.querySelectorAll(scope + ', ' + scope + ' *')].flatMap((el) => {
    const style = getComputedStyle(el);
    const scrolls = (v) => v === 'auto' || v === 'scroll';
    const found = [];
    if (scrolls(style.overflowX) && el.scrollWidth > el.clientWidth) found.push(el.className + ': width ' + el.scrollWidth + ' > ' + el.clientWidth);
    if (scrolls(style.overflowY) && el.scrollHeight > el.clientHeight) found.push(el.className + ': height ' + el.scrollHeight + ' > ' + el.clientHeight);
    return found;
  });`;

// What hides part of the focused element's keyboard focus ring: the window's edge, or the cut
// corners (clip-path) of the element that draws it or of one around it. The ring is drawn by the
// focused element or, for a shape that would clip it, by the nearest element around it.
const RING_HIDDEN = `
  const el = document.activeElement;
  if (!el || !el.matches(':focus-visible')) return ['no keyboard focus on ' + (el?.outerHTML.slice(0, 80) ?? 'nothing')];
  let ring = el;
  while (ring && getComputedStyle(ring).outlineStyle === 'none') ring = ring.parentElement;
  if (!ring) return ['no focus ring'];
  const style = getComputedStyle(ring);
  const reach = parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth);
  const r = ring.getBoundingClientRect();
  const outer = { left: r.left - reach, top: r.top - reach, right: r.right + reach, bottom: r.bottom + reach };
  const hidden = [];
  if (outer.left < 0 || outer.top < 0 || outer.right > innerWidth || outer.bottom > innerHeight) hidden.push('the window edge cuts it');
  for (let a = ring; a; a = a.parentElement) {
    const clip = getComputedStyle(a).clipPath;
    if (clip === 'none') continue;
    // The shapes cut their corners on a diagonal: a corner of the ring at inset d is clear of a
    // cut of c px when 2d >= c.
    const cut = parseFloat(/polygon\\((?:[a-z]+,\\s*)?([\\d.]+)px/.exec(clip)?.[1] ?? '0');
    const box = a.getBoundingClientRect();
    const inset = Math.min(outer.left - box.left, outer.top - box.top, box.right - outer.right, box.bottom - outer.bottom);
    if (inset < 0 || 2 * inset < cut) hidden.push((a.className || a.tagName) + ' clips it (inset ' + inset + ', cut ' + cut + ')');
  }
  return hidden;`;

// The time limit covers a wait for another road that holds the game lock.
describe('the window at both sizes', { skip: launcherMissing() ?? false, timeout: 900_000 }, () => {
  const { step } = road();
  let root;
  let server;
  let cdn;
  let desktop;
  let launcher;
  let gamePid = 0;
  let releaseGameLock;
  const record = () => join(root, 'game-record.txt');

  const resize = async (size) => {
    await launcher.call('POST', '/window/rect', size);
    await waitFor(launcher, 'return window.innerWidth === arguments[0] && window.innerHeight === arguments[1]', {
      args: [size.width, size.height],
      what: `a ${sizeName(size)} window`,
    });
  };
  const waitForState = (state, timeoutMs = 30_000) =>
    waitFor(launcher, "return document.querySelector('.launch-button-wrap')?.dataset.state === arguments[0]", {
      args: [state],
      timeoutMs,
      what: `the launch button in state ${state}`,
    });
  // Gives `element` keyboard focus (a key press on it, which WebKit treats as keyboard use).
  const keyboardFocus = (element) => launcher.sendKeys(element, '\uE008');
  // Both sizes in turn: `check` runs once the window has its size; the screenshot follows.
  const atBothSizes = async (name, check) => {
    for (const size of SIZES) {
      await resize(size);
      await sleep(400);
      await check(size);
      await screenshot(launcher, `layout-${name}-${sizeName(size)}`, 0);
    }
  };

  before(async () => {
    releaseGameLock = await holdGameLock();
    root = await mkdtemp(join(tmpdir(), 'veltrane-layout-'));
    server = await startGameServer({ sessionSeconds: 3600, news: [{ key: 'exercise', value: DISPATCH }] });
    server.addAccount(PLAYER);
    await mkdir(join(root, 'cdn'));
    // Twelve files of 2 MiB at 192 KiB/s each, four at a time: the download lasts about 30 s, long
    // enough for the screenshots at both sizes, while each file stays well inside the launcher's
    // 30 s limit for one request.
    const content = Array.from({ length: 12 }, (_, i) => ({ path: `data/part-${i}.pak`, bytes: pseudoRandomBytes(2 * 1024 * 1024, 100 + i), compress: false }));
    await publishBuild(join(root, 'cdn'), { version: '0.9.0', hubAddress: 'hub.layout.test:7777', content });
    cdn = await serveDirectory(join(root, 'cdn'), { bytesPerSecond: 192 * 1024 });
    desktop = await startDesktop(root);
  });

  after(async () => {
    await launcher?.delete();
    await stopPid(gamePid);
    await desktop?.stop();
    await cdn?.close();
    await server?.close();
    const tail = launcher && (await logTail(launcher.log));
    if (tail) console.log(`--- ${launcher.log}\n${tail}`);
    await rm(root, { recursive: true, force: true });
    await releaseGameLock?.();
  });

  step('shows the sign-in card without scrollbars', async () => {
    launcher = await openLauncher(desktop, {
      env: {
        KESS_NAKAMA_URL: server.url,
        KESS_NAKAMA_KEY: server.serverKey,
        KESS_CDN_URL: cdn.url,
        VELTRANE_STANDIN_RECORD: record(),
        VELTRANE_STANDIN_SECONDS: '60',
      },
    });
    await waitForText(launcher, 'COME ABOARD', 30_000);
    await sleep(1_000);
    await atBothSizes('sign-in', async () => {
      assert.deepEqual(await launcher.execute(SCROLLERS, ['.login-screen']), []);
    });
  });

  step('draws whole keyboard focus rings on the cut-corner buttons and in the title bar', async () => {
    for (const [name, find] of [
      ['come-aboard', () => findButton(launcher, 'COME ABOARD')],
      ['title-bar', () => findButton(launcher, 'minimize')],
    ]) {
      await atBothSizes(`focus-${name}`, async (size) => {
        await whenInteractable(async () => keyboardFocus(await find()));
        assert.deepEqual(await launcher.execute(RING_HIDDEN), [], `the ${name} focus ring at ${sizeName(size)}`);
      });
    }
  });

  step('fits the reset-code form, error line included, without scrolling', async () => {
    await typeInto(launcher, 'input[type="email"]', PLAYER.email);
    await clickButton(launcher, 'Forgot password?');
    await clickButton(launcher, 'I have a reset code');
    await clickButton(launcher, 'RESET PASSWORD');
    await waitForText(launcher, 'Reset code is required.');
    await atBothSizes('reset-form', async (size) => {
      assert.deepEqual(await launcher.execute(SCROLLERS, ['.login-screen']), []);
      const inside = await launcher.execute(`
        const card = document.querySelector('.login-screen .plate').getBoundingClientRect();
        const back = [...document.querySelectorAll('.login-screen button')].find((b) => b.innerText.trim() === 'Back to sign in').getBoundingClientRect();
        return back.bottom <= card.bottom && card.bottom <= window.innerHeight - 24;`);
      assert.equal(inside, true, `the whole reset form lies in the card at ${sizeName(size)}`);
    });
    await clickButton(launcher, 'Back to sign in');
  });

  step('draws the launch button while downloading', async () => {
    await resize(SIZES[0]);
    await typeInto(launcher, 'input[type="password"]', PLAYER.password);
    await clickButton(launcher, 'COME ABOARD');
    await waitForState('not_installed');
    await whenInteractable(async () => launcher.click(await launcher.find('css selector', '.launch-button')));
    await waitFor(launcher, "return parseInt(document.querySelector('[data-testid=launch-percent]')?.innerText ?? '0', 10) > 0", {
      what: 'download progress',
    });
    await atBothSizes('downloading', async () => {
      assert.equal(await launcher.execute("return document.querySelector('.launch-button-wrap').dataset.state"), 'installing');
      assert.deepEqual(await launcher.execute(BROKEN_WORDS), [], 'the commander name breaks between words');
      // Tab from the sidebar's last button: the launch button comes next.
      await whenInteractable(async () => launcher.sendKeys(await findButton(launcher, 'SETTINGS', { within: '.home-screen' }), '\uE004'));
      assert.deepEqual(await launcher.execute(RING_HIDDEN), [], 'the launch button focus ring');
    });
    await waitForState('ready', 120_000);
  });

  step('draws the launch button IN FLIGHT', async () => {
    await resize(SIZES[0]);
    const launched = 'Game client launched. Good hunting, Commander.';
    await watchForText(launcher, launched);
    await whenInteractable(async () => launcher.click(await launcher.find('css selector', '.launch-button')));
    const outcome = await waitFor(
      launcher,
      `return ${shownSince(launched)} ? 'launched' : document.querySelector('.home-screen .error-banner')?.innerText ?? null;`,
      { timeoutMs: 30_000, what: 'the launch notice or a launch error' },
    );
    assert.equal(outcome, 'launched', 'launch_game failed');
    const deadline = Date.now() + 30_000;
    while (!existsSync(record()) && Date.now() < deadline) await sleep(100);
    gamePid = (await readStandinRecord(record())).pid;
    await waitForState('running');
    await atBothSizes('in-flight', async () => {
      await waitForText(launcher, 'IN FLIGHT');
    });
    await stopPid(gamePid);
  });

  step('lays out a news card with long words, raw HTML blocks and refused images', async () => {
    await waitForState('ready', 20_000);
    await waitFor(launcher, `return (() => {${NEWS_CARD}})() !== null`, { what: 'the exercise report card' });
    await atBothSizes('news', async (size) => {
      await launcher.execute("document.querySelector('.news-card[data-news-id=\"exercise-report\"]').scrollIntoView({ block: 'start' })");
      await sleep(300);
      const sideways = (await launcher.execute(SCROLLERS, ['.home-screen'])).filter((s) => s.includes(': width '));
      assert.deepEqual(sideways, [], `nothing scrolls sideways at ${sizeName(size)}`);
      const card = await launcher.execute(NEWS_CARD);
      assert.deepEqual(card.wide, [], `nothing is wider than its box at ${sizeName(size)}`);
      assert.deepEqual(card.outside, [], `the body lies inside the card at ${sizeName(size)}`);
      for (const block of ['<div class="notice">First block</div>', '<div class="notice">Second block</div>'])
        assert.ok(card.paragraphs.includes(block), `${block} in a paragraph of its own: ${JSON.stringify(card.paragraphs)}`);
      assert.equal(card.images, 0, 'no image that the policy refuses');
      assert.deepEqual(card.alts, ['Fleet chart', 'Hangar view']);
    });
  });
});
