import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { deferred, installFakeBridge } from '../test/fakeBridge';
import type { NewsItem } from '../types';
import { NewsFeed } from './NewsFeed';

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
    // an emptied source: React leaves the attribute out altogether
    expect(md.querySelector('img')!.getAttribute('src') ?? '').toBe('');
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
});
