// A private test desktop: an Xvfb display, a session bus with an unlocked gnome-keyring for the
// launcher's token store, and WebKitWebDriver listening on 127.0.0.1 for sessions of the launcher.
// HOME and the XDG folders point into one temporary folder, so nothing of the real user is touched.
import { closeSync, existsSync, openSync } from 'node:fs';
import { mkdir } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { freePort, startGroup } from './processes.js';
import { waitForDriver } from './webdriver.js';

const here = dirname(fileURLToPath(import.meta.url));
const BUS_CONFIG = join(here, 'session-bus.conf');

// The environment every program of the desktop starts from: the caller's PATH, nothing else of the
// outer environment (a KESS_ variable of the developer's shell must not reach the launcher).
export function desktopEnvironment(root) {
  const home = join(root, 'home');
  return {
    PATH: process.env.PATH ?? '/usr/bin:/bin',
    LANG: 'C.UTF-8',
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_STATE_HOME: join(home, '.local', 'state'),
    XDG_RUNTIME_DIR: join(root, 'runtime'),
    NO_AT_BRIDGE: '1',
    GDK_BACKEND: 'x11',
    // The page plays music; with no sound card here, sound goes to GStreamer's fake audio sink
    // instead of a real output that fails to open.
    GST_PLUGIN_FEATURE_RANK:
      'fakeaudiosink:MAX,openalsink:NONE,alsasink:NONE,pulsesink:NONE,pipewiresink:NONE,jackaudiosink:NONE,osssink:NONE,oss4sink:NONE',
  };
}

function readDisplayNumber(xvfb, timeoutMs) {
  return new Promise((ok, fail) => {
    let text = '';
    const timer = setTimeout(
      () => fail(new Error(`Xvfb gave no display within ${timeoutMs} ms`)),
      timeoutMs,
    );
    xvfb.child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        ok(text.trim());
      }
    });
    xvfb.child.once('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`Xvfb ended early (${code})`));
    });
  });
}

// The session bus with the keyring, and WebKitWebDriver on `port` inside it. The script marks the
// moment it hands over to the driver, so that an answer on the port is known to come from this
// driver and not from another program that took the port meanwhile.
function startDriver(root, env, port, attempt) {
  const log = openSync(join(root, 'desktop.log'), 'a');
  const script = [
    `printf '\\n' | gnome-keyring-daemon --foreground --unlock --components=secrets >>"$DESKTOP_LOG" 2>&1 &`,
    'gdbus wait --session --timeout 15 org.freedesktop.secrets || { echo "no secret service" >&2; exit 1; }',
    ': > "$DRIVER_MARK"',
    'exec WebKitWebDriver --host=127.0.0.1 --port="$DRIVER_PORT"',
  ].join('\n');
  const driver = startGroup(
    'dbus-run-session',
    [`--config-file=${BUS_CONFIG}`, '--', 'sh', '-c', script],
    {
      env: {
        ...env,
        DRIVER_PORT: String(port),
        DESKTOP_LOG: join(root, 'desktop.log'),
        DRIVER_MARK: join(root, `driver-${attempt}.started`),
      },
      stdio: ['ignore', log, log],
    },
  );
  closeSync(log);
  running.add(driver);
  driver.mark = join(root, `driver-${attempt}.started`);
  return driver;
}

// True once the driver answers and is still alive shortly after; false (and stopped) otherwise.
async function driverAnswers(driver, port, root) {
  const deadline = Date.now() + 30_000;
  let ended = false;
  driver.exited.then(() => (ended = true));
  while (!existsSync(driver.mark) && !ended && Date.now() < deadline) await sleep(50);
  if (!ended && existsSync(driver.mark)) {
    try {
      await waitForDriver(`http://127.0.0.1:${port}`, Math.max(1_000, deadline - Date.now()));
      await sleep(300); // a driver that could not take the port has ended by now
      if (!ended) return true;
    } catch {
      // fall through: not answering
    }
  }
  console.error(
    `test desktop: WebKitWebDriver on port ${port} did not start (see ${join(root, 'desktop.log')})`,
  );
  await driver.stop();
  running.delete(driver);
  return false;
}

// Desktops still running; ended at once if the test process goes away before their own stop.
const running = new Set();
function stopAllNow() {
  for (const group of running) group.kill('SIGKILL');
  running.clear();
}
process.once('exit', stopAllNow);
for (const [signal, code] of [
  ['SIGINT', 130],
  ['SIGTERM', 143],
])
  process.once(signal, () => {
    stopAllNow();
    process.exit(code);
  });

/**
 * Starts the desktop under `root` (an existing empty temporary folder). Returns
 * { root, env, display, driverUrl, stop() }; `env` is what the launcher will see.
 */
export async function startDesktop(root, options = {}) {
  const env = desktopEnvironment(root);
  for (const dir of [
    env.HOME,
    env.XDG_CONFIG_HOME,
    env.XDG_DATA_HOME,
    env.XDG_CACHE_HOME,
    env.XDG_STATE_HOME,
  ])
    await mkdir(dir, { recursive: true });
  await mkdir(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });

  const size = options.screen ?? '1600x1000x24';
  const xvfb = startGroup('Xvfb', ['-displayfd', '3', '-screen', '0', size, '-nolisten', 'tcp'], {
    env,
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  running.add(xvfb);
  let driver;
  try {
    env.DISPLAY = `:${await readDisplayNumber(xvfb, 20_000)}`;
    let driverUrl;
    for (let attempt = 1; !driverUrl; attempt++) {
      const port = await freePort();
      driver = startDriver(root, env, port, attempt);
      if (await driverAnswers(driver, port, root)) driverUrl = `http://127.0.0.1:${port}`;
      else if (attempt === 3)
        throw new Error(`WebKitWebDriver did not start; see ${join(root, 'desktop.log')}`);
    }
    return {
      root,
      env,
      display: env.DISPLAY,
      driverUrl,
      async stop() {
        await driver.stop();
        await xvfb.stop();
        running.delete(driver);
        running.delete(xvfb);
      },
    };
  } catch (error) {
    await driver?.stop();
    await xvfb.stop();
    running.delete(driver);
    running.delete(xvfb);
    throw error;
  }
}
