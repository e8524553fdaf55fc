// Where the cost of one view goes: the real launcher in the test desktop of idle_run.js, brought to
// one state (the home view, the home view with the game installed, or a download), then sampled
// again and again with one thing switched off at a time: an animation stopped by an added style
// rule, the music muted from the title bar. Prints each experiment's CPU seconds per second of
// the web processes beside the untouched page's, and the web process's busiest threads.
//   node bench/idle/experiments.js [--state home|installed|download] [--set each|alone|steps|download]
//       [--sample-s S] [--css RULES]... BINARY
// Each `--css RULES` replaces the set by the untouched page against those rules, one sample each:
// a change to the stylesheet tried in the real window before it is made.
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { holdGameLock } from '../../e2e/support/game-lock.js';
import { typeInto, waitFor, waitForText } from '../../e2e/support/launcher.js';
import { openWorld } from './bench_world.js';
import { exeName, processesOf, sampleCpu, threadTicks, TICKS } from './web_cpu.js';
import { windowId } from './x_window.js';

const args = process.argv.slice(2);
let state = 'home';
let sampleMs = 8_000;
let binary;
let set = 'each';
const tried = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--state') state = args[++i];
  else if (args[i] === '--sample-s') sampleMs = Number(args[++i]) * 1000;
  else if (args[i] === '--set') set = args[++i];
  else if (args[i] === '--css') tried.push(args[++i]);
  else binary = args[i];
}
if (!binary || !['home', 'installed', 'download'].includes(state)) {
  console.error('usage: node experiments.js [--state home|installed|download] [--set each|alone|steps|download] [--sample-s S] [--css RULES]... BINARY');
  process.exit(2);
}

const execFileP = promisify(execFile);
const OFF = (selector, what = 'animation') => `${selector} { ${what}: none !important; }`;
// Each experiment: a style rule added while it is sampled, or `mute` (the title bar's music
// button pressed before and again after). `--set each` (the default): one thing off at a time.
const EACH = [
  { name: 'untouched' },
  { name: 'music muted', mute: true },
  { name: 'no starfield', css: '.starfield { visibility: hidden !important; }' },
  { name: 'no launch ring', css: OFF('.launch-ring') },
  { name: 'no status dot pulse', css: OFF('.status-dot') },
  { name: 'no glow filter', css: OFF('.launch-glow', 'filter') },
  { name: 'no backdrop filters', css: OFF('*', 'backdrop-filter') },
  { name: 'no light band', css: OFF('.launch-band'), states: ['download'] },
  { name: 'no fill transition', css: OFF('.launch-fill', 'transition'), states: ['download'] },
  { name: 'no download figures', css: '.home-download, [data-testid=launch-percent] { visibility: hidden !important; }', states: ['download'] },
  { name: 'no stylesheet animation', css: `${OFF('*, *::before, *::after')} ${OFF('*, *::before, *::after', 'transition')}` },
  { name: 'none of these, muted', mute: true, css: `.starfield { visibility: hidden !important; } ${OFF('*, *::before, *::after')} ${OFF('*, *::before, *::after', 'transition')}` },
  { name: 'untouched again' },
];
// The launch button's ring, taken apart: what its repaints draw besides the ring itself.
// One animation alone, the others stopped: what its steps cost, and (with IDLE_DAMAGE=1) the
// rectangles each of its steps repaints.
const ALL_OFF = OFF('*, *::before, *::after');
const ALONE = [
  { name: 'all stopped', css: ALL_OFF },
  { name: 'launch ring alone', css: OFF('.status-dot') },
  { name: 'status dot alone', css: OFF('.launch-ring') },
  { name: 'untouched' },
];
// A stepped animation costs its steps only: one changing once every 10 s costs what none does.
const SLOW = (selector) =>
  `${selector} { animation: benchSlow 20s step-end infinite !important; } @keyframes benchSlow { 0% { opacity: 1 } 50% { opacity: 0.99 } 100% { opacity: 1 } }`;
const STEPS = [
  { name: 'all stopped', css: ALL_OFF },
  { name: 'dot, a step every 10 s', css: `${OFF('.launch-ring')} ${SLOW('.status-dot.pulse')}` },
  { name: 'ring, a step every 10 s', css: `${OFF('.status-dot')} ${SLOW('.launch-ring.pulsing')}` },
  { name: 'untouched' },
];
const DOWNLOAD = [
  { name: 'untouched' },
  { name: 'no light band', css: OFF('.launch-band') },
  { name: 'no fill transition', css: OFF('.launch-fill', 'transition') },
  { name: 'no figures line', css: '.home-download { display: none !important; }' },
  { name: 'no percentage', css: '[data-testid=launch-percent] { display: none !important; }' },
];
const TRIED = [
  { name: 'untouched' },
  ...tried.map((css, i) => ({ name: `rules ${i + 1}`, css })),
  { name: 'untouched again' },
];
const EXPERIMENTS =
  tried.length > 0 ? TRIED : ({ alone: ALONE, steps: STEPS, download: DOWNLOAD }[set] ?? EACH);
// With IDLE_PERF=FOLDER, each sample also records the web process's main thread with perf.
const PERF_FOLDER = process.env.IDLE_PERF;
// With IDLE_DAMAGE=1, each sample also lists the rectangles drawn into the window (x_damage.py).
const DAMAGE = process.env.IDLE_DAMAGE === '1';

const STYLE = `
  const [css] = arguments;
  let el = document.getElementById('bench-experiment');
  if (!el) { el = document.createElement('style'); el.id = 'bench-experiment'; document.head.append(el); }
  el.textContent = css;`;
const toggleMusic = (session) =>
  session.execute(`document.querySelector('.title-bar button[aria-label$="music"]').click()`);

async function sample(tag, name) {
  const web = processesOf(tag, binary).web.find((pid) => exeName(pid) === 'WebKitWebProcess');
  const t0 = threadTicks(web);
  const damage =
    DAMAGE &&
    execFileP('python3', [join(import.meta.dirname, 'x_damage.py'), desktop.display, await windowId(desktop.display, 'Veltrane'), String(sampleMs / 1000)]);
  const perf = PERF_FOLDER && spawn('perf', ['record', '-q', '-g', '-t', String(web), '-o', join(PERF_FOLDER, `${name.replaceAll(' ', '-')}.data`), '--', 'sleep', String(sampleMs / 1000)], { stdio: 'ignore' });
  const start = Date.now();
  const cpu = await sampleCpu(tag, binary, sampleMs);
  const seconds = (Date.now() - start) / 1000;
  const t1 = threadTicks(web);
  if (perf) await new Promise((resolve) => (perf.exitCode === null ? perf.on('exit', resolve) : resolve()));
  const threads = [...t1]
    .map(([name, ticks]) => [name, (ticks - (t0.get(name) ?? 0)) / TICKS / seconds])
    .filter(([, v]) => v >= 0.005)
    .sort((a, b) => b[1] - a[1])
    .slice(0, 5)
    .map(([name, v]) => `${name} ${v.toFixed(3)}`);
  return { ...cpu, threads, damage: damage ? (await damage).stdout.trimEnd() : '' };
}

const tag = `${process.pid}-experiments`;
// 24 files of 2 MiB at 96 KiB/s per response, four at a time: about two minutes of download.
const world = await openWorld({ binary, tag, name: 'experiments', files: 24, seed: 500, bytesPerSecond: (state === 'download' ? 96 : 4096) * 1024 });
const { session, desktop } = world;
let releaseLock;
try {
  await waitForText(session, 'COME ABOARD', 30_000);
  await typeInto(session, 'input[type="email"]', 'pilot@fleet.test');
  await typeInto(session, 'input[type="password"]', 'anything-goes');
  await session.execute("[...document.querySelectorAll('.login-screen button')].find((b) => b.innerText.trim() === 'COME ABOARD').click()");
  await waitFor(session, "return document.querySelector('.launch-button-wrap')?.dataset.state === 'not_installed'", { timeoutMs: 20_000, what: 'DEPLOY' });
  if (state !== 'home') {
    releaseLock = await holdGameLock();
    await session.execute("document.querySelector('.launch-button').click()");
    await waitFor(session, "return parseInt(document.querySelector('[data-testid=launch-percent]')?.innerText ?? '0', 10) > 0", { timeoutMs: 30_000, what: 'download progress' });
  }
  if (state === 'installed') {
    await waitFor(session, "return document.querySelector('.launch-button-wrap')?.dataset.state === 'ready'", { timeoutMs: 120_000, what: 'the install to end' });
    await sleep(5_000);
  }
  await sleep(3_000);
  console.log(`${state}, ${sampleMs / 1000} s samples:`);
  for (const experiment of EXPERIMENTS) {
    if (experiment.states && !experiment.states.includes(state)) continue;
    if (state === 'download' && (await session.execute("return document.querySelector('.launch-button-wrap')?.dataset.look")) !== 'downloading') {
      console.log('  (the download ended)');
      break;
    }
    await session.execute(STYLE, [experiment.css ?? '']);
    if (experiment.mute) await toggleMusic(session);
    await sleep(1_500);
    const figure = await sample(tag, experiment.name);
    if (experiment.mute) await toggleMusic(session);
    await session.execute(STYLE, ['']);
    console.log(`  ${experiment.name.padEnd(26)} web ${figure.web.toFixed(3)}  load ${figure.load}  [${figure.threads.join(', ')}]`);
    if (figure.damage) console.log(figure.damage.replace(/^/gm, '      '));
  }
} finally {
  await releaseLock?.();
  await world.close();
}
