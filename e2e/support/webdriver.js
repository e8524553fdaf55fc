// A small W3C WebDriver client over Node's fetch: sessions, elements, scripts and screenshots.
// Every request has its own time limit, so a stuck driver fails the test instead of hanging it.
import { setTimeout as sleep } from 'node:timers/promises';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';
const REQUEST_TIMEOUT_MS = 30_000;
const SETTLE_TIMEOUT_MS = 10_000;

// Run in the page: answers once the element's box has stayed the same over two animation frames
// while it and every element around it are fully opaque. Views slide in while fading in (some
// after a delay), and a click sent meanwhile lands where the target was, not where it is.
// It also keeps the last pointer input the page received (window.__e2eInput) for failure reports.
const SETTLE_SCRIPT = `
  const [el, timeoutMs, done] = arguments;
  if (!window.__e2eInput) {
    window.__e2eInput = [];
    for (const type of ['pointerdown', 'pointerup', 'click'])
      addEventListener(type, (e) => {
        const t = e.target;
        window.__e2eInput.push(type + ' ' + Math.round(e.clientX) + ',' + Math.round(e.clientY) + ' ' + (t.className?.baseVal ?? t.className ?? t.tagName));
        if (window.__e2eInput.length > 12) window.__e2eInput.shift();
      }, true);
  }
  const box = () => { const r = el.getBoundingClientRect(); return [r.x, r.y, r.width, r.height].join(' '); };
  const opaque = () => { for (let e = el; e; e = e.parentElement) if (getComputedStyle(e).opacity !== '1') return false; return true; };
  const deadline = performance.now() + timeoutMs;
  let last = null;
  let still = 0;
  const frame = () => {
    if (!el.isConnected) return done({ gone: true });
    const now = box();
    still = now === last && opaque() ? still + 1 : 0;
    last = now;
    if (still >= 2) return done({ still: true });
    if (performance.now() > deadline) return done({ box: now, opaque: opaque() });
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);`;

export class WebDriverError extends Error {
  constructor(method, path, status, value) {
    super(
      `${method} ${path}: ${status} ${value?.error ?? ''} ${value?.message ?? JSON.stringify(value)}`.trim(),
    );
    this.status = status;
    this.code = value?.error;
  }
}

async function request(base, method, path, body, timeoutMs = REQUEST_TIMEOUT_MS) {
  let reply;
  let text;
  try {
    reply = await fetch(`${base}${path}`, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
    text = await reply.text();
  } catch (error) {
    // A bare "aborted due to timeout" names no request: say which one hung.
    if (error.name !== 'TimeoutError') throw error;
    const script =
      typeof body?.script === 'string' ? ` (script: ${body.script.slice(0, 160)})` : '';
    throw new WebDriverError(method, path, 0, {
      error: 'request timeout',
      message: `no answer within ${timeoutMs} ms${script}`,
    });
  }
  let parsed;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    throw new WebDriverError(method, path, reply.status, { message: text.slice(0, 200) });
  }
  if (!reply.ok) throw new WebDriverError(method, path, reply.status, parsed?.value);
  return parsed?.value ?? null;
}

// Waits until the driver at `base` reports that it can create sessions.
export async function waitForDriver(base, timeoutMs = 20_000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      const status = await request(base, 'GET', '/status', undefined, 2_000);
      if (status?.ready !== false) return status;
    } catch (error) {
      last = error;
    }
    await sleep(100);
  }
  throw new Error(
    `WebDriver at ${base} did not answer within ${timeoutMs} ms: ${last?.message ?? 'not ready'}`,
  );
}

/**
 * Opens a session; `capabilities` go under alwaysMatch. The returned session object offers the
 * commands the tests use; element references are plain ids.
 */
export async function newSession(base, capabilities, timeoutMs = 60_000) {
  const value = await request(
    base,
    'POST',
    '/session',
    { capabilities: { alwaysMatch: capabilities } },
    timeoutMs,
  );
  const id = value.sessionId;
  const at = (path) => `/session/${id}${path}`;
  const call = (method, path, body, t) => request(base, method, at(path), body, t);
  const elementId = (v) => v[ELEMENT];

  return {
    id,
    capabilities: value.capabilities,
    call,
    async findAll(using, selector) {
      return (await call('POST', '/elements', { using, value: selector })).map(elementId);
    },
    async find(using, selector) {
      return elementId(await call('POST', '/element', { using, value: selector }));
    },
    // Every click waits for its target to stand still first.
    async click(element) {
      const settled = await call('POST', '/execute/async', {
        script: SETTLE_SCRIPT,
        args: [asElement(element), SETTLE_TIMEOUT_MS],
      });
      if (settled?.gone)
        throw new WebDriverError('POST', 'click', 404, {
          error: 'stale element reference',
          message: 'the element left the page before it settled',
        });
      if (!settled?.still)
        throw new Error(
          `the element did not stand still within ${SETTLE_TIMEOUT_MS} ms: ${JSON.stringify(settled)}`,
        );
      return call('POST', `/element/${element}/click`, {});
    },
    clear: (element) => call('POST', `/element/${element}/clear`, {}),
    sendKeys: (element, text) => call('POST', `/element/${element}/value`, { text }),
    text: (element) => call('GET', `/element/${element}/text`),
    property: (element, name) => call('GET', `/element/${element}/property/${name}`),
    enabled: (element) => call('GET', `/element/${element}/enabled`),
    // Runs `script` (a function body) in the page; `args` become `arguments`.
    execute: (script, args = []) => call('POST', '/execute/sync', { script, args }),
    executeAsync: (script, args = []) => call('POST', '/execute/async', { script, args }),
    title: () => call('GET', '/title'),
    url: () => call('GET', '/url'),
    windowRect: () => call('GET', '/window/rect'),
    screenshot: async () => Buffer.from(await call('GET', '/screenshot'), 'base64'),
    async delete() {
      await call('DELETE', '', undefined, 20_000).catch(() => {});
    },
  };
}

export const asElement = (id) => ({ [ELEMENT]: id });
