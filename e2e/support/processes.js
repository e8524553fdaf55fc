// Child processes that tests start: each runs in a process group of its own, so that stopping it
// also ends whatever it started inside that group.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';

// Starts `command` as the leader of a new process group. Returns { child, exited, stop() }.
export function startGroup(command, args, options = {}) {
  const child = spawn(command, args, { ...options, detached: true });
  const exited = new Promise((ok) => {
    if (child.exitCode !== null || child.signalCode !== null) ok();
    child.once('exit', () => ok());
    child.once('error', () => ok());
  });
  const signalGroup = (signal) => {
    try {
      if (child.pid) process.kill(-child.pid, signal);
    } catch {
      // the group is gone already
    }
  };
  return {
    child,
    exited,
    kill: signalGroup, // at once, without waiting
    // SIGTERM to the whole group, SIGKILL to what is left after `graceMs`.
    async stop(graceMs = 3_000) {
      signalGroup('SIGTERM');
      await Promise.race([exited, sleep(graceMs)]);
      await sleep(100); // members other than the leader may take a moment longer
      signalGroup('SIGKILL');
      await Promise.race([exited, sleep(1_000)]);
    },
  };
}

// Ends one process by its id (SIGTERM, then SIGKILL); quiet when it is gone already.
export async function stopPid(pid, graceMs = 2_000) {
  const alive = () => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  if (!pid || !alive()) return;
  process.kill(pid, 'SIGTERM');
  const deadline = Date.now() + graceMs;
  while (alive() && Date.now() < deadline) await sleep(50);
  if (alive()) process.kill(pid, 'SIGKILL');
}

// A TCP port on 127.0.0.1 that was free a moment ago (for programs that must be told their port).
export function freePort() {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => ok(port));
    });
  });
}
