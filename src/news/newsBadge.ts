const BADGES: Record<string, { badge: string; accent: string }> = {
  update: { badge: 'badge-update', accent: 'var(--holo)' },
  hotfix: { badge: 'badge-hotfix', accent: 'var(--brass)' },
  announcement: { badge: 'badge-announcement', accent: 'var(--success)' },
  event: { badge: 'badge-event', accent: '#d0a0ff' },
};

export const newsBadgeClass = (category: string) => (BADGES[category] ?? BADGES.update).badge;
export const newsAccentColor = (category: string) => (BADGES[category] ?? BADGES.update).accent;
