// The built page's files, as the launcher embeds them: ten files with fixed stems under /assets/.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

const dist = resolve(dirname(fileURLToPath(import.meta.url)), '../../dist');
const assets = readdirSync(join(dist, 'assets')).sort();
const html = readFileSync(join(dist, 'index.html'), 'utf8');
const stem = (f) => f.replace(/-[a-z0-9]{8}\.[a-z0-9]+$/, '');

describe('dist layout', () => {
  it('holds exactly index.html and the nine assets with their stems', () => {
    assert.deepEqual(readdirSync(dist).sort(), ['assets', 'index.html']);
    assert.deepEqual(assets.map(stem).sort(), [
      'index',
      'index',
      'index',
      'launcher-theme',
      'michroma-400',
      'plexmono-400',
      'plexmono-500',
      'plexmono-600',
      'plexsans-var',
    ]);
    for (const f of assets) assert.match(f, /^[a-z0-9-]+-[a-z0-9]{8}\.(js|css|woff2|mp3)$/);
  });

  it('has a document with one module script, one stylesheet, no inline code and an empty root', () => {
    const main = assets.find((f) => f.endsWith('.js') && html.includes(`/assets/${f}`));
    const css = assets.find((f) => f.endsWith('.css'));
    assert.ok(main, 'the document loads a script from /assets/');
    assert.match(
      html,
      new RegExp(`<script type="module" crossorigin src="/assets/${main}"></script>`),
    );
    assert.match(html, new RegExp(`<link rel="stylesheet" crossorigin href="/assets/${css}">`));
    assert.equal(html.match(/<script/g).length, 1);
    assert.doesNotMatch(html, /<style|modulepreload|nonce/);
    assert.match(html, /<html lang="en">/);
    assert.match(html, /<title>Veltrane<\/title>/);
    assert.match(html, /<!--[^>]*self-hosted[^>]*-->/);
    assert.match(html, /<body>\s*<div id="root"><\/div>\s*<\/body>/);
  });

  it('keeps the dialog API as a chunk of its own that imports the main script', () => {
    const scripts = assets.filter((f) => f.endsWith('.js'));
    const main = scripts.find((f) => html.includes(f));
    const [chunk] = scripts.filter((f) => f !== main);
    const text = readFileSync(join(dist, 'assets', chunk), 'utf8');
    assert.match(text, /plugin:dialog\|open/);
    assert.ok(text.includes(`from"./${main}"`) || text.includes(`from "./${main}"`));
    assert.doesNotMatch(readFileSync(join(dist, 'assets', main), 'utf8'), /plugin:dialog\|open/);
  });

  it('points the font faces at the embedded files', () => {
    const css = readFileSync(
      join(
        dist,
        'assets',
        assets.find((f) => f.endsWith('.css')),
      ),
      'utf8',
    );
    for (const f of assets.filter((a) => a.endsWith('.woff2')))
      assert.ok(css.includes(`/assets/${f}`), f);
    assert.doesNotMatch(css, /url\(["']?https?:/);
    assert.ok(css.startsWith('@font-face'), 'the font faces come first');
  });
});
