import { motion } from 'motion/react';
import { memo, useMemo, useState } from 'react';
import { fetchNews } from '../../shared/api/commands';
import { useCommand } from '../../shared/hooks/useCommand';
import type { NewsItem } from '../../shared/types';
import { newsAccentClass, newsBadgeClass } from './newsBadge';
import { boundNewsItem } from './newsBounds';
import { NewsMarkdown } from './NewsMarkdown';
import { formatRelativeTime, isFreshNews } from './newsTime';
import './NewsFeed.css';

export const NEWS_LIMIT = 8;

// A grey bar standing in for one part of a card (a class of NewsFeed.css).
const bar = (part: string) => (
  <div className={`skeleton news-skeleton-bar news-skeleton-${part}`} />
);

export function NewsSkeleton() {
  return (
    <div className="news-skeleton">
      {[0, 1, 2].map((i) => (
        <div key={i} className="glass-panel news-skeleton-card" data-testid="news-skeleton-card">
          <div className="news-skeleton-head">
            {bar('badge')}
            {bar('age')}
          </div>
          {bar('title')}
          {bar('line')}
          {bar('last-line')}
        </div>
      ))}
    </div>
  );
}

export function NewsEmptyState() {
  return (
    <div className="glass-panel news-empty">
      <svg
        width={32}
        height={32}
        viewBox="0 0 24 24"
        aria-hidden="true"
        className="news-empty-icon"
      >
        <path
          d="M22 12h-4l-3 9L9 3l-3 9H2"
          fill="none"
          stroke="var(--cyan-dim)"
          strokeWidth={1.5}
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      </svg>
      <div className="news-empty-text">No news yet. Check back soon!</div>
    </div>
  );
}

// Drawn again only when its item changes, not with every drawing of the home view.
const NewsCard = memo(function NewsCard({ item, index }: { item: NewsItem; index: number }) {
  const [hover, setHover] = useState(false);
  return (
    <motion.article
      className={`plate news-card${hover ? ' news-card-hovered' : ''}`}
      data-news-id={item.id}
      initial={{ opacity: 0, y: 24 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ duration: 0.45, delay: index * 0.09, ease: 'easeOut' }}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
    >
      <div aria-hidden="true" className={`news-card-accent ${newsAccentClass(item.category)}`} />
      <div className="news-card-head">
        <span className={`badge ${newsBadgeClass(item.category)}`}>{item.category}</span>
        {isFreshNews(item.published_at) && <span className="news-new">NEW</span>}
        <span className="news-card-age">{formatRelativeTime(item.published_at)}</span>
      </div>
      <h4 className="news-card-title">{item.title}</h4>
      <div className="md-content news-card-body">
        <NewsMarkdown body={item.body} />
      </div>
      {typeof item.image_url === 'string' && item.image_url !== '' && (
        <img src={item.image_url} alt="" loading="lazy" className="news-card-image" />
      )}
    </motion.article>
  );
});

// The home view's news cards, fetched once each time the feed is shown, as the signed-in session
// when there is one.
export function NewsFeed({ accessToken }: { accessToken?: string } = {}) {
  // Once per showing: a renewed token does not reload the feed.
  const news = useCommand(fetchNews, [NEWS_LIMIT, accessToken]);
  const items = useMemo(
    () => (Array.isArray(news.data) ? news.data.map(boundNewsItem) : []),
    [news.data],
  );

  if (news.pending) return <NewsSkeleton />;
  if (items.length === 0) return <NewsEmptyState />;
  return (
    <div className="news-feed">
      {items.map((item, i) => (
        <NewsCard key={item.id} item={item} index={i} />
      ))}
    </div>
  );
}
