import { motion } from 'motion/react';
import { useState } from 'react';
import { fetchNews } from '../api/commands';
import { useCommand } from '../hooks/useCommand';
import type { NewsItem } from '../types';
import { newsAccentColor, newsBadgeClass } from './newsBadge';
import { NewsMarkdown } from './NewsMarkdown';
import { formatRelativeTime, isFreshNews } from './newsTime';

export const NEWS_LIMIT = 8;

const block = (width: number | string, height: number, extra: object = {}) => (
  <div className="skeleton" style={{ width, height, borderRadius: 4, ...extra }} />
);

export function NewsSkeleton() {
  return (
    <div className="news-skeleton" style={{ display: 'flex', flexDirection: 'column', gap: 16 }}>
      {[0, 1, 2].map((i) => (
        <div
          key={i}
          className="glass-panel"
          data-testid="news-skeleton-card"
          style={{ padding: '20px 24px' }}
        >
          <div style={{ display: 'flex', gap: 12, marginBottom: 14 }}>
            {block(72, 20)}
            {block(56, 16, { marginTop: 2 })}
          </div>
          {block('70%', 16, { marginBottom: 10 })}
          {block('100%', 12, { marginBottom: 6 })}
          {block('85%', 12)}
        </div>
      ))}
    </div>
  );
}

export function NewsEmptyState() {
  return (
    <div
      className="glass-panel"
      style={{
        padding: '48px 24px',
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        gap: 12,
      }}
    >
      <svg width={32} height={32} viewBox="0 0 24 24" aria-hidden="true" style={{ opacity: 0.6 }}>
        <path
          d="M22 12h-4l-3 9L9 3l-3 9H2"
          fill="none"
          stroke="var(--cyan-dim)"
          strokeWidth={1.5}
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      </svg>
      <div
        style={{
          fontFamily: 'var(--font-display)',
          fontSize: 12,
          letterSpacing: 2,
          color: 'var(--text-dim)',
        }}
      >
        No news yet. Check back soon!
      </div>
    </div>
  );
}

function NewsCard({ item, index }: { item: NewsItem; index: number }) {
  const [hover, setHover] = useState(false);
  return (
    <motion.article
      className="plate news-card"
      data-news-id={item.id}
      initial={{ opacity: 0, y: 24 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ duration: 0.45, delay: index * 0.09, ease: 'easeOut' }}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
      style={{
        position: 'relative',
        padding: '18px 22px',
        cursor: 'default',
        borderColor: hover ? 'var(--brass-dim)' : undefined,
        transition: 'border-color 0.2s',
      }}
    >
      <div
        aria-hidden="true"
        style={{
          position: 'absolute',
          left: 0,
          top: 0,
          bottom: 0,
          width: 2,
          background: newsAccentColor(item.category),
          opacity: 0.65,
        }}
      />
      <div style={{ display: 'flex', alignItems: 'center', gap: 12, marginBottom: 12 }}>
        <span className={`badge ${newsBadgeClass(item.category)}`}>{item.category}</span>
        {isFreshNews(item.published_at) && (
          <span
            className="news-new"
            style={{
              fontFamily: 'var(--font-mono)',
              fontSize: 9,
              letterSpacing: 2,
              fontWeight: 600,
              color: 'var(--brass-bright)',
              background: 'var(--brass-ghost)',
              border: '1px solid rgba(232, 163, 61, 0.35)',
              padding: '1px 7px',
            }}
          >
            NEW
          </span>
        )}
        <span style={{ fontFamily: 'var(--font-mono)', fontSize: 11, color: 'var(--text-dim)' }}>
          {formatRelativeTime(item.published_at)}
        </span>
      </div>
      <h4
        style={{
          fontSize: 15,
          fontWeight: 600,
          color: 'var(--text-primary)',
          marginBottom: 8,
          letterSpacing: 1,
        }}
      >
        {item.title}
      </h4>
      <div className="md-content" style={{ fontSize: 13, color: 'var(--text-secondary)' }}>
        <NewsMarkdown body={item.body} />
      </div>
      {typeof item.image_url === 'string' && item.image_url !== '' && (
        <img
          src={item.image_url}
          alt=""
          loading="lazy"
          style={{ display: 'block', width: '100%', borderRadius: 4, marginTop: 12, opacity: 0.9 }}
        />
      )}
    </motion.article>
  );
}

// The home view's news cards, fetched once each time the feed is shown, as the signed-in session
// when there is one.
export function NewsFeed({ accessToken }: { accessToken?: string } = {}) {
  // Once per showing: a renewed token does not reload the feed.
  const news = useCommand(fetchNews, [NEWS_LIMIT, accessToken]);
  const items = Array.isArray(news.data) ? news.data : [];

  if (news.pending) return <NewsSkeleton />;
  if (items.length === 0) return <NewsEmptyState />;
  return (
    <div className="news-feed" style={{ display: 'flex', flexDirection: 'column', gap: 16 }}>
      {items.map((item, i) => (
        <NewsCard key={item.id} item={item} index={i} />
      ))}
    </div>
  );
}
