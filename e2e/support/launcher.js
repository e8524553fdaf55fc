// Starting the real launcher in a test desktop through WebKitWebDriver, and reading its page.
import { chmod, mkdir, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { newSession } from './webdriver.js';

const here = dirname(fileURLToPath(import.meta.url));
export const REPO = resolve(here, '../..');
export const ARTIFACTS = join(REPO, 'e2e', 'artifacts');
export const LAUNCHER_BINARY = resolve(
  process.env.LAUNCHER_BINARY ?? join(REPO, 'build', 'debug', 'veltrane-launcher'),
);

const shellQuote = (s) => `'${String(s).replaceAll("'", "'\\''")}'`;
let launches = 0;

/**
 * Opens a WebDriver session of the launcher. WebKitWebDriver starts the program it is given with
 * its own environment, so each launch goes through a small script that adds this launch's
 * variables (KESS_ settings, the stand-in game's record file) and sends the launcher's standard
 * error to a log file. Returns the session with `log` (the log's path) added.
 */
export async function openLauncher(desktop, { env = {}, binary = LAUNCHER_BINARY } = {}) {
  const n = ++launches;
  const log = join(desktop.root, `launcher-${n}.log`);
  const wrapper = join(desktop.root, `launcher-${n}.sh`);
  // Under Xvfb (software GL) WebKitGTK's accelerated compositing corrupts the launcher's web
  // process heap within a minute ("malloc_consolidate(): unaligned fastbin chunk detected") and
  // the page dies; the launcher's page draws stably without it.
  // glibc writes a fatal error (a heap check of the web process, say) to the terminal, which a
  // test run has none of: LIBC_FATAL_STDERR_ sends it to the launcher's log instead.
  const all = { WEBKIT_DISABLE_COMPOSITING_MODE: '1', LIBC_FATAL_STDERR_: '1', ...env };
  const exports = Object.entries(all).map(([k, v]) => `export ${k}=${shellQuote(v)}`);
  await writeFile(
    wrapper,
    ['#!/bin/sh', ...exports, `exec ${shellQuote(binary)} "$@" 2>>${shellQuote(log)}`, ''].join(
      '\n',
    ),
  );
  await chmod(wrapper, 0o755);
  const session = await newSession(desktop.driverUrl, {
    'webkitgtk:browserOptions': { binary: wrapper, args: ['--automation'] },
  });
  return Object.assign(session, { log });
}

// A wait's budget guards against a hang: a view's change takes well under a second here, and 30 s
// holds it on a busy two-core machine.
const WAIT_MS = 30_000;

// Polls `script` (a function body run in the page) until it returns something truthy.
export async function waitFor(
  session,
  script,
  { timeoutMs = WAIT_MS, what = script, args = [] } = {},
) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await session.execute(script, args);
      if (last) return last;
    } catch (error) {
      if (error.code === 'invalid session id') throw error; // the window is gone: nothing to wait for
      last = error.message;
    }
    if (Date.now() > deadline) {
      // What the window showed at the end, so that a failure names the state it was left in.
      const shown = await session
        .execute(
          "return document.body.innerText.replace(/\\s+/g, ' ').slice(0, 600) + ' | input: ' + JSON.stringify(window.__e2eInput ?? [])",
        )
        .catch((e) => e.message);
      throw new Error(
        `timed out after ${timeoutMs} ms waiting for ${what} (last: ${JSON.stringify(last)?.slice(0, 300)}; the window showed: ${shown})`,
      );
    }
    await sleep(150);
  }
}

// The text the page shows, as rendered (text-transform applied), blanks collapsed.
export const shownText = (session) =>
  session.execute("return document.body.innerText.replace(/\\s+/g, ' ')");

// Waits until the page shows `text` (letter case ignored: views show many labels in capitals).
export function waitForText(session, text, timeoutMs = WAIT_MS) {
  return waitFor(
    session,
    'return document.body.innerText.toLowerCase().includes(arguments[0].toLowerCase())',
    {
      timeoutMs,
      args: [text],
      what: `the text "${text}"`,
    },
  );
}

// From now on, records whether the page shows `text` (letter case ignored) at any moment, for texts
// shown only briefly: a toast lasts 4 s, and on a busy machine a click alone can take longer to
// come back. `shownSince(text)` is the script expression that reads the record.
export function watchForText(session, text) {
  return session.execute(
    `const want = arguments[0];
    const seen = (window.__e2eSeen ??= {});
    const shows = () => document.body.innerText.toLowerCase().includes(want);
    seen[want] = shows();
    if (seen[want]) return;
    const observer = new MutationObserver(() => {
      if (shows()) {
        seen[want] = true;
        observer.disconnect();
      }
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true });`,
    [text.toLowerCase()],
  );
}
export const shownSince = (text) =>
  `window.__e2eSeen?.[${JSON.stringify(text.toLowerCase())}] === true`;

export function waitForNoText(session, text, timeoutMs = WAIT_MS) {
  return waitFor(
    session,
    'return !document.body.innerText.toLowerCase().includes(arguments[0].toLowerCase())',
    {
      timeoutMs,
      args: [text],
      what: `the text "${text}" to go`,
    },
  );
}

// A button whose shown text (or accessible label) is `label`, inside the first element that
// matches `within` when given; waits for it to appear.
export async function findButton(session, label, { timeoutMs = WAIT_MS, within = 'body' } = {}) {
  const script = `
    const [want, scope] = arguments;
    const root = document.querySelector(scope);
    return [...(root ? root.querySelectorAll('button') : [])].find((b) =>
      b.innerText.replace(/\\s+/g, ' ').trim() === want || b.getAttribute('aria-label') === want) ?? null;`;
  const found = await waitFor(session, script, {
    timeoutMs,
    args: [label, within],
    what: `the button "${label}"`,
  });
  return Object.values(found)[0];
}

// Retries `action` while the element is still arriving (views slide and fade in, fields grow from
// zero height), up to `timeoutMs`. WebKit answers key input into a field that is still growing
// with an unspecified error, so that one counts as settling too where `extra` says so.
export async function whenInteractable(action, timeoutMs = WAIT_MS, extra = []) {
  const settling = [
    'element not interactable',
    'element click intercepted',
    'no such element',
    'stale element reference',
    ...extra,
  ];
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await action();
    } catch (error) {
      if (!settling.includes(error.code) || Date.now() > deadline) throw error;
      await sleep(150);
    }
  }
}

export async function clickButton(session, label, options) {
  await whenInteractable(async () => session.click(await findButton(session, label, options)));
}

// Replaces the text of the input that `selector` names, and checks that it holds it.
export async function typeInto(session, selector, text) {
  return whenInteractable(
    async () => {
      const element = await session.find('css selector', selector);
      await session.clear(element);
      await session.sendKeys(element, text);
      const value = await session.property(element, 'value');
      if (value !== text)
        throw Object.assign(new Error(`${selector} holds "${value}", not "${text}"`), {
          code: 'unknown error',
        });
      return element;
    },
    WAIT_MS, // WebKit types about five keys a second while the page animates
    ['unknown error'],
  );
}

// Saves a WebDriver screenshot as e2e/artifacts/<name>.png, after `settleMs` so that the views'
// entry animations (about 0.75 s) have ended.
export async function screenshot(session, name, settleMs = 1_000) {
  await mkdir(ARTIFACTS, { recursive: true });
  if (settleMs) await sleep(settleMs);
  const path = join(ARTIFACTS, `${name}.png`);
  await writeFile(path, await session.screenshot());
  return path;
}

// Calls a launcher command through the page's bridge; answers { ok: reply } or { err: text }.
export const invokeCommand = (session, name, args = {}) =>
  session.executeAsync(
    'const done = arguments[arguments.length - 1];' +
      'window.__launcherBridge.invoke(arguments[0], arguments[1]).then((ok) => done({ ok }), (err) => done({ err: String(err) }));',
    [name, args],
  );
