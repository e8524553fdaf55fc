// One first install through the real launcher: the program in a test desktop, driven over
// WebDriver, download_update called through the page bridge as the page calls it. Prints one JSON
// line: wall seconds of the call, the launcher process's resident memory at rest and its peak
// during the install (VmHWM), and the peak disk space of its folders.
//   node bench/install/launcher_run.js BINARY CDN_URL ROOT [CHANNEL]
// ROOT is an empty folder for the desktop; the game goes to its default folder inside it.
import { readdirSync, readFileSync, readlinkSync, statSync } from 'node:fs';
import { basename, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDesktop } from '../../e2e/support/desktop.js';
import { openLauncher, waitFor } from '../../e2e/support/launcher.js';

const [binary, cdnUrl, root, channel = 'stable'] = process.argv.slice(2);
if (!binary || !cdnUrl || !root) {
  console.error('usage: node launcher_run.js BINARY CDN_URL ROOT [CHANNEL]');
  process.exit(2);
}
const LIMIT_MS = 30 * 60_000;
const limit = setTimeout(() => {
  console.error(`launcher run: no result within ${LIMIT_MS / 60_000} minutes`);
  process.exit(3);
}, LIMIT_MS);

// The launcher's own process: the one running BINARY with this run's tag in its environment.
function launcherPid(tag) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) !== binary) continue;
      if (readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0').includes(`VELTRANE_BENCH_TAG=${tag}`)) return Number(entry);
    } catch {
      // gone, or not ours to read
    }
  }
  return 0;
}

// download_update refuses while a game program runs anywhere on the machine (the system task
// list); other work on a shared machine may run one for a while.
async function waitForNoGame(timeoutMs = 10 * 60_000) {
  const running = () =>
    readdirSync('/proc').some((entry) => {
      try {
        return /^\d+$/.test(entry) && basename(readlinkSync(`/proc/${entry}/exe`).replace(/ \(deleted\)$/, '')) === 'Veltrane.exe';
      } catch {
        return false;
      }
    });
  const deadline = Date.now() + timeoutMs;
  while (running() && Date.now() < deadline) await sleep(500);
}

const statusKib = (pid, key) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm'))?.[1] ?? NaN);

// Space taken by the files under `dir` (allocated blocks, as the disk counts them).
function diskBytes(dir) {
  let total = 0;
  let entries;
  try {
    entries = readdirSync(dir, { withFileTypes: true, recursive: true });
  } catch {
    return 0;
  }
  for (const e of entries) {
    if (!e.isFile()) continue;
    try {
      total += statSync(join(e.parentPath ?? e.path, e.name)).blocks * 512;
    } catch {
      // moved or deleted between the listing and the look
    }
  }
  return total;
}

const desktop = await startDesktop(root);
let session;
try {
  const tag = `${process.pid}-${Date.now()}`;
  session = await openLauncher(desktop, { binary, env: { KESS_CDN_URL: cdnUrl, VELTRANE_BENCH_TAG: tag } });
  await waitFor(session, 'return !!window.__launcherBridge && document.readyState === "complete"', { timeoutMs: 30_000 });
  await sleep(3_000); // the page's start-up calls and first frames are over
  const pid = launcherPid(tag);
  if (!pid) throw new Error(`no process of ${binary} with this run's tag`);
  const idleKib = statusKib(pid, 'VmRSS');
  const idleHwmKib = statusKib(pid, 'VmHWM');

  const data = join(desktop.env.XDG_DATA_HOME, 'Veltrane'); // Game, staging and rollback lie here
  let peakDisk = 0;
  const sampler = setInterval(() => (peakDisk = Math.max(peakDisk, diskBytes(data))), 50);
  await session.call('POST', '/timeouts', { script: LIMIT_MS });
  const script =
    'const done = arguments[arguments.length - 1];' +
    'window.__launcherBridge.invoke("download_update", { channel: arguments[0] }).then((ok) => done({ ok }), (err) => done({ err: String(err) }));';
  await waitForNoGame();
  const started = process.hrtime.bigint();
  const reply = await session.call('POST', '/execute/async', { script, args: [channel] }, LIMIT_MS);
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  clearInterval(sampler);
  peakDisk = Math.max(peakDisk, diskBytes(data));
  if (!reply || reply.err !== undefined) throw new Error(`download_update failed: ${reply?.err}`);
  const peakKib = statusKib(pid, 'VmHWM');
  console.log(JSON.stringify({ version: reply.ok, seconds, idleKib, idleHwmKib, peakKib, peakDisk, installed: diskBytes(join(data, 'Game')) }));
} finally {
  await session?.delete().catch(() => {});
  await desktop.stop();
  clearTimeout(limit);
}
