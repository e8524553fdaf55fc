// Shared pieces of the end-to-end files: a step runner that stops a road at its first failure,
// and small readers of what the launcher leaves on disk.
import { existsSync } from 'node:fs';
import { readFile, readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { it } from 'node:test';
import { LAUNCHER_BINARY } from './launcher.js';

// Steps of one road run in order. A step runs only when the steps it needs have passed: by
// default every step before it; a step that names its `needs` also runs after an unrelated
// failure, so one broken feature does not hide the rest of the road.
export function road() {
  const passed = new Set();
  const seen = [];
  return {
    step(name, fn, { needs } = {}) {
      const required = needs ?? [...seen];
      seen.push(name);
      it(name, async (t) => {
        const missing = required.find((r) => !passed.has(r));
        if (missing) return t.skip(`needs "${missing}"`);
        await fn(t);
        passed.add(name);
      });
    },
  };
}

// Why the launcher cannot be driven here, or null when it can.
export function launcherMissing() {
  if (!existsSync(LAUNCHER_BINARY)) return `no launcher at ${LAUNCHER_BINARY}: build it first`;
  if (existsSync(join(LAUNCHER_BINARY, '..', 'launcher_config.json')))
    return `a launcher_config.json beside ${LAUNCHER_BINARY} would override the test's KESS_ variables`;
  return null;
}

// The launcher's data folder on Linux, and its settings file.
export const dataFolder = (desktop) => join(desktop.env.XDG_DATA_HOME, 'Veltrane');
export async function readSettingsFile(desktop) {
  return JSON.parse(await readFile(join(dataFolder(desktop), 'launcher_settings.json'), 'utf8'));
}

// Every file under `dir` whose content contains `needle`, folders named in `skip` left out.
export async function filesHolding(dir, needle, skip = []) {
  const hits = [];
  for (const entry of await readdir(dir, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile()) continue;
    const path = join(entry.parentPath ?? entry.path, entry.name);
    if (skip.some((s) => path.includes(s))) continue;
    const content = await readFile(path).catch(() => null);
    if (content?.includes(needle)) hits.push(path);
  }
  return hits;
}

// The last lines of a launcher's standard-error log, for failure reports.
export async function logTail(path, lines = 30) {
  const text = await readFile(path, 'utf8').catch(() => '');
  return text.split('\n').slice(-lines).join('\n');
}
