import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { deferred, installFakeBridge } from '../../test/fakeBridge';
import type { NewsItem } from '../../shared/types';
import { NewsFeed } from './NewsFeed';
import { NEWS_BOUNDS } from './newsBounds';

// The real renderer, counted: how often a body is parsed.
const parses = vi.hoisted(() => ({ bodies: [] as string[] }));
vi.mock('react-markdown', async (importOriginal) => {
  const real = await importOriginal<typeof import('react-markdown')>();
  return {
    ...real,
    default: (props: Parameters<typeof real.default>[0]) => {
      parses.bodies.push(String(props.children));
      return real.default(props);
    },
  };
});

const item = (over: Partial<NewsItem>): NewsItem => ({
  id: 'n1',
  title: 'Title',
  body: 'Body',
  category: 'update',
  image_url: null,
  published_at: new Date().toISOString(),
  ...over,
});

async function renderFeed(items: NewsItem[] | (() => Promise<NewsItem[]>)) {
  const bridge = installFakeBridge({
    fetch_news: typeof items === 'function' ? items : () => items,
    'plugin:shell|open': () => null,
  });
  const view = render(<NewsFeed />);
  await act(async () => {});
  return { bridge, view };
}

describe('NewsFeed', () => {
  it('shows three placeholders while waiting, then the empty state', async () => {
    const reply = deferred<NewsItem[]>();
    const { bridge } = await renderFeed(() => reply.promise);
    expect(screen.getAllByTestId('news-skeleton-card')).toHaveLength(3);
    expect(bridge.callsOf('fetch_news')).toEqual([{ limit: 8 }]);
    await act(async () => reply.resolve([]));
    expect(screen.getByText('No news yet. Check back soon!')).toBeTruthy();
  });

  it('renders Markdown safely: raw HTML as text, unsafe addresses emptied, guarded elements removed', async () => {
    const body = [
      'Hello <b>world</b> <script>alert(1)</script>',
      '',
      '[web](https://example.com/a) [mail](mailto:ops@example.com) [chat](irc://irc.example.com)',
      '[bad](javascript:alert(1)) [data](data:text/html,x) [rel](/local) [frag](#top)',
      '',
      '![img](data:image/png;base64,AAAA)',
      '',
      '| no | tables |',
      '| -- | ------ |',
      '',
      'www.example.com ~~strike~~',
    ].join('\n');
    const { view } = await renderFeed([
      item({ body, category: 'mystery', image_url: 'data:image/png;base64,BBBB' }),
    ]);
    const md = view.container.querySelector('.md-content')!;
    expect(md.querySelector('b, script, table, del')).toBeNull();
    expect(md.textContent).toContain('<b>world</b>');
    const hrefs = Object.fromEntries(
      [...md.querySelectorAll('a')].map((a) => [a.textContent, a.getAttribute('href')]),
    );
    expect(hrefs).toEqual({
      web: 'https://example.com/a',
      mail: 'mailto:ops@example.com',
      chat: 'irc://irc.example.com',
      bad: '',
      data: '',
      rel: '/local',
      frag: '#top',
    });
    // an emptied source: no image that the window would draw broken, its alternative text instead
    expect(md.querySelector('img')).toBeNull();
    expect(md.querySelector('.md-image-alt')!.textContent).toBe('img');
    const cardImage = view.container.querySelector('.news-card > img')!;
    expect(cardImage.getAttribute('src')).toBe('data:image/png;base64,BBBB');
    expect(cardImage.getAttribute('loading')).toBe('lazy');
    expect(view.container.querySelector('.badge')!.className).toBe('badge badge-update');
    expect(screen.getByText('mystery')).toBeTruthy();
  });

  it('hands web and mail links to the system browser and ignores the rest', async () => {
    const { bridge } = await renderFeed([
      item({
        body: '[web](https://example.com/a) [mail](mailto:ops@example.com) [chat](xmpp:x@y) [rel](/x)',
      }),
    ]);
    for (const name of ['web', 'mail', 'chat', 'rel']) fireEvent.click(screen.getByText(name));
    expect(bridge.callsOf('plugin:shell|open')).toEqual([
      { path: 'https://example.com/a' },
      { path: 'mailto:ops@example.com' },
    ]);
  });

  it('marks fresh items NEW and leaves out an empty image', async () => {
    const old = new Date(Date.now() - 30 * 3_600_000).toISOString();
    const { view } = await renderFeed([
      item({ id: 'a', image_url: '' }),
      item({ id: 'b', published_at: old }),
    ]);
    const cards = view.container.querySelectorAll('.news-card');
    expect(cards[0].querySelector('.news-new')).not.toBeNull();
    expect(cards[0].querySelector('img')).toBeNull();
    expect(cards[1].querySelector('.news-new')).toBeNull();
    expect(cards[1].textContent).toContain('Yesterday');
  });

  it('keeps each raw HTML block in a paragraph of its own, its lines kept, as text', async () => {
    const body = '<div>first</div>\n\n<section>\n  second\n</section>\n\n> <p>quoted</p>';
    const { view } = await renderFeed([item({ body })]);
    const md = view.container.querySelector('.md-content')!;
    expect(md.querySelector('div, section, blockquote p p')).toBeNull();
    const texts = [...md.querySelectorAll('p')].map((p) => p.textContent!.replace(/\s+/g, ' '));
    expect(texts).toEqual(['<div>first</div>', '<section> second </section>', '<p>quoted</p>']);
    expect(md.querySelectorAll('p')[1].querySelectorAll('br')).toHaveLength(2);
  });

  it('shows a refused or failed body image as its alternative text, or leaves it out', async () => {
    const body = [
      '![data](data:image/png;base64,AAAA)',
      '![elsewhere](https://example.com/a.png)',
      '![plain](http://cdn.veltrane-storage.net/a.png)',
      '![](https://example.com/no-alt.png)',
      '![stored](https://cdn.veltrane-storage.net/a.png)',
      '![own](/assets/a.png)',
    ].join('\n\n');
    const { view } = await renderFeed([item({ body })]);
    const md = view.container.querySelector('.md-content')!;
    const alts = () => [...md.querySelectorAll('.md-image-alt')].map((s) => s.textContent);
    expect(alts()).toEqual(['data', 'elsewhere', 'plain']);
    const images = [...md.querySelectorAll('img')];
    expect(images.map((i) => i.getAttribute('src'))).toEqual([
      'https://cdn.veltrane-storage.net/a.png',
      '/assets/a.png',
    ]);
    fireEvent.error(images[0]);
    expect(alts()).toEqual(['data', 'elsewhere', 'plain', 'stored']);
    expect(md.querySelectorAll('img')).toHaveLength(1);
  });

  it('cuts a huge body and title, and parses each body once however often the view is drawn', async () => {
    const huge = 'word '.repeat(2_000_000); // 10 MB
    let redraw = () => {};
    function Home() {
      const [n, setN] = useState(0);
      redraw = () => setN(n + 1);
      return (
        <div data-draws={n}>
          <NewsFeed />
        </div>
      );
    }
    installFakeBridge({
      fetch_news: () => [
        item({ id: 'huge', title: huge, body: huge }),
        item({ id: 'small', body: 'Small **news**' }),
      ],
    });
    parses.bodies = [];
    const view = render(<Home />);
    await act(async () => {});
    for (let i = 0; i < 5; i++) act(() => redraw()); // status polls and the like
    fireEvent.mouseEnter(view.container.querySelector('.news-card')!);

    expect(parses.bodies.map((b) => b.length)).toEqual([NEWS_BOUNDS.body, 'Small **news**'.length]);
    const [first] = view.container.querySelectorAll('.news-card');
    expect(first.querySelector('.md-content')!.textContent!.endsWith('\u2026')).toBe(true);
    expect(first.querySelector('h4')!.textContent).toHaveLength(NEWS_BOUNDS.title);
  });
});
