export type AppView = 'home' | 'settings';
