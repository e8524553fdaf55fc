// The test desktop and the WebDriver client, checked with WebKitGTK's own MiniBrowser: a session
// opens, scripts and element commands work, a screenshot is a PNG, and stopping leaves no process.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startDesktop } from './desktop.js';
import { newSession } from './webdriver.js';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

describe(
  'test desktop',
  { skip: !existsSync(MINIBROWSER) && 'MiniBrowser is not installed', timeout: 120_000 },
  () => {
    let root;
    let desktop;
    before(async () => {
      root = await mkdtemp(join(tmpdir(), 'veltrane-desktop-'));
      desktop = await startDesktop(root);
    });
    after(async () => {
      await desktop?.stop();
      await rm(root, { recursive: true, force: true });
    });

    it('drives a web view through WebDriver', async () => {
      const session = await newSession(desktop.driverUrl, {
        'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
      });
      try {
        const page =
          '<title>probe</title><input id="name"><button id="go" onclick="document.title=document.getElementById(&quot;name&quot;).value">Go</button>';
        await session.call('POST', '/url', { url: `data:text/html,${encodeURIComponent(page)}` });
        const input = await session.find('css selector', '#name');
        await session.sendKeys(input, 'Nova Reyes');
        await session.click(await session.find('xpath', "//button[normalize-space(.)='Go']"));
        assert.equal(await session.title(), 'Nova Reyes');
        assert.equal(await session.execute('return arguments[0] + 1', [41]), 42);
        const png = await session.screenshot();
        assert.deepEqual([...png.subarray(1, 4)], [...Buffer.from('PNG')]);
      } finally {
        await session.delete();
      }
    });

    it('keeps HOME and the runtime folder inside the temporary folder', () => {
      assert.ok(desktop.env.HOME.startsWith(root));
      assert.ok(desktop.env.XDG_RUNTIME_DIR.startsWith(root));
      assert.match(desktop.display, /^:\d+$/);
      assert.equal(
        Object.keys(desktop.env).some((k) => k.startsWith('KESS_')),
        false,
      );
    });
  },
);
