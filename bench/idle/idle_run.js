// What the window's web processes cost while the page rests: the real launcher in a test desktop
// (Xvfb, WebKitWebDriver, --automation, development sign-in, a stand-in game server and a throttled
// local CDN), driven over WebDriver through the sign-in view, the home view, a download, the
// window minimised, and last the same window showing a static page. For each state: CPU seconds
// per second of the web processes (WebKit's web, network and GPU processes of this launcher) and of
// the launcher's own process over a sample, with the load average at its end. Also the time each
// view change takes from the click to the incoming view standing still and opaque.
//   node bench/idle/idle_run.js [--rounds N] [--sample-s S] [--views K] BINARY [BINARY...]
// Several binaries run in turn, round after round, so that they meet the same machine load.
// --views K times only the view changes: sign-in, then K times home to settings and back, with no
// CPU sample and no download.
// Prints one JSON line per run.
import { spawn } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { holdGameLock } from '../../e2e/support/game-lock.js';
import { screenshot, typeInto, waitFor, waitForText } from '../../e2e/support/launcher.js';
import { openWorld } from './bench_world.js';
import { exeName, processesOf, sampleCpu } from './web_cpu.js';
import { setWindowShown } from './x_window.js';

const args = process.argv.slice(2);
let rounds = 1;
let sampleMs = 10_000;
let viewsOnly = 0;
const binaries = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--rounds') rounds = Number(args[++i]);
  else if (args[i] === '--sample-s') sampleMs = Number(args[++i]) * 1000;
  else if (args[i] === '--views') viewsOnly = Number(args[++i]);
  else binaries.push(args[i]);
}
if (binaries.length === 0 || !(rounds > 0) || !(sampleMs > 0) || !(viewsOnly >= 0)) {
  console.error('usage: node idle_run.js [--rounds N] [--sample-s S] [--views K] BINARY [BINARY...]');
  process.exit(2);
}
// When set, a name prefix: screenshots of each view land in e2e/artifacts/ as PREFIX-RUN-VIEW.png.
const SCREENSHOTS = process.env.IDLE_SCREENSHOTS;
// With --views, IDLE_PERF=FILE records the web process's main thread with perf over the changes.
const PERF_FILE = process.env.IDLE_PERF;

// Run in the page: clicks the button, then answers (async) the milliseconds until a display frame
// has drawn the view item keyed `arguments[1]` in place (opacity 1, no offset) and the one it
// replaced gone (the state is read as each frame starts, after the frame's animation update, and
// the time taken once that frame has been drawn), with
// when each phase was first seen (ms from the click): the click handler's return, the outgoing
// item's first move, its removal, the incoming item's first visible style; when each half was
// asked for (its animation's start time: for sign-in the exit is asked for once the page has the
// server's answer), when the items left and joined the document (seen by a mutation observer,
// so at once and not at the next poll), and the display frames begun meanwhile (ms from the click)
// with the longest gap between two of them.
const VIEW_CHANGE = `
  const [button, want, done] = arguments;
  const t0 = performance.now();
  const at = () => Math.round(performance.now() - t0);
  const phases = {};
  const seen = (name) => (phases[name] ??= at());
  const frames = [];
  let drawn = false;
  const onFrame = (t) => {
    frames.push(Math.round(t - t0));
    if (inPlace()) {
      phases.inPlace ??= Math.round(t - t0);
      setTimeout(() => finish(at()), 0);
    } else requestAnimationFrame(onFrame);
  };
  requestAnimationFrame(onFrame);
  const isItem = (node) => node.nodeType === 1 && node.matches('[data-view]');
  const observer = new MutationObserver((records) => {
    for (const r of records) {
      if (r.type === 'attributes' && isItem(r.target) && r.target.dataset.view === want) seen('incomingJoined');
      for (const n of r.removedNodes) if (isItem(n) && n.dataset.view !== want) seen('outgoingLeft');
      for (const n of r.addedNodes) if (isItem(n) && n.dataset.view === want) seen('incomingJoined');
    }
  });
  observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-view'] });
  const askedAt = (el, name) => {
    const start = el.getAnimations().find((a) => a.startTime !== null)?.startTime;
    if (start != null) phases[name] ??= Math.round(start - t0);
  };
  const still = (el) => {
    const style = getComputedStyle(el);
    const m = new DOMMatrixReadOnly(style.transform === 'none' ? undefined : style.transform);
    return { opacity: Number(style.opacity), still: Math.abs(m.m41) < 0.01 && Math.abs(m.m42) < 0.01 };
  };
  const inPlace = () => {
    const items = [...document.querySelectorAll('[data-view]')];
    const incoming = items.find((el) => el.dataset.view === want);
    const outgoing = items.find((el) => el.dataset.view !== want);
    if (outgoing) {
      askedAt(outgoing, 'exitAsked');
      const s = still(outgoing);
      if (s.opacity < 1 || !s.still) seen('exitMoves');
    } else seen('exitGone');
    if (incoming) {
      seen('incomingMounted');
      askedAt(incoming, 'entryAsked');
      const s = still(incoming);
      if (s.opacity > 0) seen('entryVisible');
      if (!outgoing && s.opacity === 1 && s.still) return true;
    }
    return false;
  };
  const finish = (ms) => {
    if (drawn) return;
    drawn = true;
    clearInterval(timer);
    observer.disconnect();
    let gap = 0;
    for (let i = 1; i < frames.length; i++) gap = Math.max(gap, frames[i] - frames[i - 1]);
    const fromAsked = ms >= 0 && phases.exitAsked != null ? ms - phases.exitAsked : -1;
    done({ ms, fromAsked, phases, frames, longestFrameGapMs: Math.round(gap) });
  };
  const timer = setInterval(() => {
    inPlace();
    if (performance.now() - t0 > 20000) finish(-1);
  }, 5);
  button.click();
  phases.clickReturned = at();`;

const BUTTON = `
  const [label, scope] = arguments;
  return [...document.querySelectorAll(scope + ' button')].find((b) => b.innerText.replace(/\\s+/g, ' ').trim() === label) ?? null;`;

async function viewChange(session, label, scope, want) {
  const button = await waitFor(session, BUTTON, { args: [label, scope], what: `the button "${label}"`, timeoutMs: 20_000 });
  return session.executeAsync(VIEW_CHANGE, [button, want]);
}

// Keeps the total in viewChangeMs and the phases beside it.
async function timeViewChange(result, name, ...change) {
  const { ms, ...detail } = await viewChange(...change);
  result.viewChangeMs[name] = ms;
  result.viewChangeDetail[name] = detail;
}

// download_update refuses while a game program runs anywhere on the machine (the system task list);
// a road of another checkout may still be ending its stand-in game.
const gameRunning = () =>
  readdirSync('/proc').some((entry) => /^\d+$/.test(entry) && exeName(entry) === 'Veltrane.exe');

// Presses DEPLOY and waits for the first progress; a refusal (the error banner), or a press that
// met the page still showing another road's game as running (its status poll is a few seconds
// behind), is tried again once no game runs, up to three times.
async function startDownload(session) {
  for (let attempt = 1; ; attempt++) {
    const deadline = Date.now() + 120_000;
    while (gameRunning() && Date.now() < deadline) await sleep(500);
    await waitFor(session, "return document.querySelector('.launch-button-wrap')?.dataset.state === 'not_installed'", { timeoutMs: 20_000, what: 'DEPLOY' });
    await session.execute("document.querySelector('.launch-button').click()");
    const outcome = await waitFor(
      session,
      "return parseInt(document.querySelector('[data-testid=launch-percent]')?.innerText ?? '0', 10) > 0 ? 'started' : document.querySelector('.home-screen .error-banner')?.innerText ?? null",
      { timeoutMs: 30_000, what: 'download progress or a refusal' },
    ).catch((error) => (attempt === 3 ? Promise.reject(error) : 'nothing'));
    if (outcome === 'started') return;
    if (attempt === 3) throw new Error(`the download did not start: ${outcome}`);
    console.log(`DEPLOY pressed, attempt ${attempt}: ${outcome}; trying again`);
    await sleep(3_000);
  }
}

async function oneRun(binary, run) {
  const tag = `${process.pid}-${run}-${Date.now()}`;
  // Twelve files of 2 MiB at 192 KiB/s per response, four at a time: the download lasts about
  // 30 s, longer than the sample.
  const world = await openWorld({ binary, tag, name: 'idle', files: 12, seed: 300, bytesPerSecond: 192 * 1024 });
  const { session, desktop } = world;
  let releaseLock;
  const result = { binary, cpu: {}, viewChangeMs: {}, viewChangeDetail: {} };
  const shot = async (name) => SCREENSHOTS && screenshot(session, `${SCREENSHOTS}-${run}-${name}`, 0);
  try {
    await waitForText(session, 'COME ABOARD', 30_000);
    await sleep(3_000); // the view's entry is over
    await shot('sign-in');
    if (!viewsOnly) result.cpu.signIn = await sampleCpu(tag, binary, sampleMs);

    await typeInto(session, 'input[type="email"]', 'pilot@fleet.test');
    await typeInto(session, 'input[type="password"]', 'anything-goes');
    await timeViewChange(result, 'signInToHome', session, 'COME ABOARD', '.login-screen', 'home');
    await waitFor(session, "return document.querySelector('.launch-button-wrap')?.dataset.state === 'not_installed'", { timeoutMs: 20_000, what: 'DEPLOY' });
    await sleep(3_000);
    await shot('home');
    if (viewsOnly) {
      const web = processesOf(tag, binary).web.find((pid) => exeName(pid) === 'WebKitWebProcess');
      const perf = PERF_FILE && spawn('perf', ['record', '-q', '-g', '-t', String(web), '-o', `${PERF_FILE}-${run}`], { stdio: 'ignore' });
      for (let k = 1; k <= viewsOnly; k++) {
        await timeViewChange(result, `homeToSettings#${k}`, session, 'SETTINGS', '.home-screen', 'settings');
        await sleep(1_500);
        await timeViewChange(result, `settingsToHome#${k}`, session, 'BACK', '.settings-screen', 'home');
        await sleep(1_500);
      }
      if (perf) await new Promise((resolve) => perf.on('exit', resolve).kill('SIGINT'));
      await shot('home-again');
      return result;
    }
    result.cpu.home = await sampleCpu(tag, binary, sampleMs);

    await timeViewChange(result, 'homeToSettings', session, 'SETTINGS', '.home-screen', 'settings');
    await sleep(1_000);
    await shot('settings');
    await timeViewChange(result, 'settingsToHome', session, 'BACK', '.settings-screen', 'home');
    await waitFor(session, "return document.querySelector('.launch-button-wrap')?.dataset.state === 'not_installed'", { timeoutMs: 20_000, what: 'DEPLOY' });
    await sleep(2_000);
    await shot('home-again');

    releaseLock = await holdGameLock(); // no stand-in game of another road starts meanwhile
    await startDownload(session);
    await shot('downloading');
    result.cpu.download = await sampleCpu(tag, binary, sampleMs);
    await waitFor(session, "return document.querySelector('.launch-button-wrap')?.dataset.state === 'ready'", { timeoutMs: 120_000, what: 'the install to end' });
    await releaseLock();
    releaseLock = null;
    await sleep(5_000); // the success toast has gone

    result.cpu.homeInstalled = await sampleCpu(tag, binary, sampleMs);
    await setWindowShown(desktop.display, 'Veltrane', false);
    await waitFor(session, 'return document.visibilityState === "hidden"', { what: 'the page hidden' });
    await sleep(1_000);
    result.cpu.minimised = await sampleCpu(tag, binary, sampleMs);
    await setWindowShown(desktop.display, 'Veltrane', true);
    await waitFor(session, 'return document.visibilityState === "visible"', { what: 'the page shown' });

    // The same window and web process, showing a static page: the page's own stylesheet, which
    // the web view shows as plain text, without script or animation.
    const stylesheet = await session.execute('return document.querySelector("link[rel=stylesheet]").href');
    await session.call('POST', '/url', { url: stylesheet });
    await waitFor(session, 'return document.readyState === "complete" && !document.querySelector("#root")', { what: 'the static page' });
    await sleep(3_000);
    result.cpu.staticPage = await sampleCpu(tag, binary, sampleMs);
    return result;
  } finally {
    await releaseLock?.();
    await world.close();
  }
}

// The goals: web processes at most 0.10 of a core at rest and 0.25 during a download.
const GOALS = { signIn: 0.1, home: 0.1, homeInstalled: 0.1, download: 0.25, minimised: 0.1 };
function report(result) {
  const { cpu } = result;
  const lines = [`${result.binary}:`];
  for (const [state, figure] of Object.entries(cpu)) {
    const goal = GOALS[state] ? `  goal <= ${GOALS[state].toFixed(2)} ${figure.web <= GOALS[state] ? 'met' : 'NOT met'}` : '';
    const beside = state === 'staticPage' ? '' : `  (static page ${cpu.staticPage.web.toFixed(3)}, ratio ${(figure.web / cpu.staticPage.web).toFixed(1)})`;
    lines.push(`  ${state.padEnd(14)} web ${figure.web.toFixed(3)} CPU-s/s  launcher ${figure.launcher.toFixed(3)}  load ${figure.load}${beside}${goal}`);
  }
  for (const [change, ms] of Object.entries(result.viewChangeMs)) {
    const { fromAsked, ...detail } = result.viewChangeDetail[change];
    // Two halves of 0.3 s, plus the window updates under way when each ends.
    lines.push(`  ${change.padEnd(14)} ${fromAsked} ms from the exit asked for (${ms} from the click)  ${JSON.stringify(detail)}`);
  }
  return lines.join('\n');
}

let run = 0;
for (let r = 0; r < rounds; r++)
  for (const binary of binaries) {
    const result = await oneRun(binary, ++run);
    console.log(JSON.stringify({ round: r + 1, ...result }));
    console.log(report(result));
  }
