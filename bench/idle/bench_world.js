// The world both idle benchmarks run the launcher in: a stand-in game server, a throttled local
// CDN with one generated build, the test desktop, and the launcher opened in development mode
// with a tag in its environment (web_cpu.js finds its processes by it).
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startGameServer } from '../../e2e/fixtures/game-server.js';
import { publishBuild, pseudoRandomBytes } from '../../e2e/fixtures/sample-build.js';
import { serveDirectory } from '../../e2e/fixtures/static-server.js';
import { startDesktop } from '../../e2e/support/desktop.js';
import { openLauncher } from '../../e2e/support/launcher.js';

// `files` of 2 MiB (their content seeded from `seed` on), served at `bytesPerSecond` per response.
// Returns { root, server, cdn, desktop, session, close }; `close` stops them all, whatever
// opened. If opening the launcher fails, what was started is stopped before the error goes on.
export async function openWorld({ binary, tag, name, files, seed, bytesPerSecond }) {
  const root = await mkdtemp(join(tmpdir(), `veltrane-bench-${name}-`));
  const world = { root };
  world.close = async () => {
    await world.session?.delete().catch(() => {});
    await world.desktop?.stop();
    await world.cdn?.close();
    await world.server?.close();
    await rm(root, { recursive: true, force: true });
  };
  try {
    world.server = await startGameServer();
    await mkdir(join(root, 'cdn'));
    const content = Array.from({ length: files }, (_, i) => ({
      path: `data/part-${i}.pak`,
      bytes: pseudoRandomBytes(2 * 1024 * 1024, seed + i),
      compress: false,
    }));
    await publishBuild(join(root, 'cdn'), { version: '0.9.0', content });
    world.cdn = await serveDirectory(join(root, 'cdn'), { bytesPerSecond });
    world.desktop = await startDesktop(root);
    world.session = await openLauncher(world.desktop, {
      binary,
      env: {
        KESS_DEV_MODE: '1',
        KESS_NAKAMA_URL: world.server.url,
        KESS_NAKAMA_KEY: world.server.serverKey,
        KESS_CDN_URL: world.cdn.url,
        VELTRANE_BENCH_TAG: tag,
      },
    });
    return world;
  } catch (error) {
    await world.close();
    throw error;
  }
}
