// CPU time of one launcher run's processes, read from /proc: the launcher itself and WebKit's web,
// network and GPU processes, found by a tag in their environment (WebKit's helpers inherit it).
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';
import { basename } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const TICKS = 100; // USER_HZ on Linux
const WEB_PROCESSES = new Set(['WebKitWebProcess', 'WebKitNetworkProcess', 'WebKitGPUProcess']);

export function exeName(pid) {
  try {
    return basename(readlinkSync(`/proc/${pid}/exe`).replace(/ \(deleted\)$/, ''));
  } catch {
    return null;
  }
}

function tagged(pid, tag) {
  try {
    return readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0').includes(`VELTRANE_BENCH_TAG=${tag}`);
  } catch {
    return false;
  }
}

// The processes of one launcher run, found by the tag in their environment (WebKit's helpers
// inherit it): { launcher: [pid], web: [pid...] }.
export function processesOf(tag, binary) {
  const found = { launcher: [], web: [] };
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || !tagged(entry, tag)) continue;
    const name = exeName(entry);
    if (name === basename(binary)) found.launcher.push(Number(entry));
    else if (WEB_PROCESSES.has(name)) found.web.push(Number(entry));
  }
  return found;
}

function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]); // utime + stime
  } catch {
    return 0;
  }
}

export const loadAverage = () => Number(readFileSync('/proc/loadavg', 'utf8').split(' ')[0]);

// CPU seconds per second of the web processes and of the launcher over `ms`.
export async function sampleCpu(tag, binary, ms) {
  const before = processesOf(tag, binary);
  const sum = (pids) => pids.reduce((s, p) => s + cpuTicks(p), 0);
  const w0 = sum(before.web);
  const l0 = sum(before.launcher);
  const t0 = process.hrtime.bigint();
  await sleep(ms);
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  const after = processesOf(tag, binary);
  if (after.web.join() !== before.web.join()) throw new Error(`the web processes changed during the sample: ${before.web} -> ${after.web}`);
  const round3 = (v) => Math.round(v * 1000) / 1000;
  return {
    web: round3((sum(after.web) - w0) / TICKS / seconds),
    launcher: round3((sum(after.launcher) - l0) / TICKS / seconds),
    load: loadAverage(),
  };
}

// CPU ticks of each thread of `pid` by name (threads of one name summed).
export function threadTicks(pid) {
  const byName = new Map();
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return byName;
  }
  for (const tid of tasks) {
    try {
      const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      byName.set(name, (byName.get(name) ?? 0) + Number(fields[11]) + Number(fields[12]));
    } catch {
      // the thread ended meanwhile
    }
  }
  return byName;
}
