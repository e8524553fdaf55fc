const BADGES: Record<string, { badge: string; accent: string }> = {
  update: { badge: 'badge-update', accent: 'news-card-accent-update' },
  hotfix: { badge: 'badge-hotfix', accent: 'news-card-accent-hotfix' },
  announcement: { badge: 'badge-announcement', accent: 'news-card-accent-announcement' },
  event: { badge: 'badge-event', accent: 'news-card-accent-event' },
};

export const newsBadgeClass = (category: string) => (BADGES[category] ?? BADGES.update).badge;
export const newsAccentClass = (category: string) => (BADGES[category] ?? BADGES.update).accent;
