// The launcher sees the game as running when any process on the machine has the image name
// Veltrane.exe, and every end-to-end road that launches the stand-in game starts one. Two such
// roads at once see each other's game: DEPLOY and ENTER THE FRAY then do nothing, and a status
// reads IN GAME for a game that is not installed. Roads that launch the game, or that need it not to
// run, therefore take turns, each holding this machine-wide lock for its whole run.
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const LOCK = join(tmpdir(), 'veltrane-e2e-standin-game.lock');

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
}

// Waits for the lock and takes it; resolves to the function that gives it back. A lock left by a
// process that has ended is taken over.
export async function holdGameLock(timeoutMs = 900_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      await mkdir(LOCK);
      await writeFile(join(LOCK, 'pid'), String(process.pid));
      return () => rm(LOCK, { recursive: true, force: true });
    } catch (error) {
      if (error.code !== 'EEXIST') throw error;
    }
    const holder = Number(await readFile(join(LOCK, 'pid'), 'utf8').catch(() => '0'));
    if (holder && !alive(holder)) {
      await rm(LOCK, { recursive: true, force: true });
      continue;
    }
    if (Date.now() > deadline)
      throw new Error(`${LOCK} is still held by process ${holder || '(starting)'}`);
    await sleep(500);
  }
}
