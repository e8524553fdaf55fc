// One first install through the real launcher: the program in a test desktop, driven over
// WebDriver, download_update called through the page bridge as the page calls it. Prints one JSON
// line: wall seconds of the call, the launcher process's resident memory at rest and its peak
// during the install (VmHWM), the peak disk space of its folders, the processor seconds the
// launcher process took during the call and how long its threads waited for a core meanwhile,
// and the processor seconds this driver took (its disk sampler runs beside the install).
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

// Processor seconds of the process (every thread, ended ones too), from /proc/PID/stat in clock
// ticks of 1/100 s.
function cpuSeconds(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// Seconds the process's threads have spent runnable but waiting for a core, summed over the
// threads that live now (the transfer and writing threads live through the install).
function runQueueSeconds(pid) {
  let total = 0;
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      total += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[1]) / 1e9;
    } catch {
      // the thread ended meanwhile
    }
  }
  return total;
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
  // Every 200 ms: a look at every file costs this driver processor time that the launcher then
  // lacks (at 50 ms, 0.77 s of a 5.3 s install of 1,000 files). The peak lies where the whole
  // build is on disk, from the last downloads until the staging folder goes, and is looked at
  // once more after the call.
  const sampler = setInterval(() => (peakDisk = Math.max(peakDisk, diskBytes(data))), 200);
  await session.call('POST', '/timeouts', { script: LIMIT_MS });
  const script =
    'const done = arguments[arguments.length - 1];' +
    'window.__launcherBridge.invoke("download_update", { channel: arguments[0] }).then((ok) => done({ ok }), (err) => done({ err: String(err) }));';
  await waitForNoGame();
  const cpuBefore = cpuSeconds(pid);
  const waitBefore = runQueueSeconds(pid);
  const driverBefore = process.cpuUsage();
  const started = process.hrtime.bigint();
  const reply = await session.call('POST', '/execute/async', { script, args: [channel] }, LIMIT_MS);
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const cpu = cpuSeconds(pid) - cpuBefore;
  const runQueue = runQueueSeconds(pid) - waitBefore;
  const driverUsage = process.cpuUsage(driverBefore);
  const driverCpu = (driverUsage.user + driverUsage.system) / 1e6;
  clearInterval(sampler);
  peakDisk = Math.max(peakDisk, diskBytes(data));
  if (!reply || reply.err !== undefined) throw new Error(`download_update failed: ${reply?.err}`);
  const peakKib = statusKib(pid, 'VmHWM');
  console.log(
    JSON.stringify({ version: reply.ok, seconds, cpu, runQueue, driverCpu, idleKib, idleHwmKib, peakKib, peakDisk, installed: diskBytes(join(data, 'Game')) }),
  );
} finally {
  await session?.delete().catch(() => {});
  await desktop.stop();
  clearTimeout(limit);
}
