import { AnimatePresence } from 'motion/react';
import { useCallback, useEffect, useState } from 'react';
import { authLogout } from '../shared/api/commands';
import { StatusBar } from '../features/chrome/StatusBar';
import { TitleBar } from '../features/chrome/TitleBar';
import { DownloadEndNotice } from '../features/home/DownloadEndNotice';
import { HomeScreen } from '../features/home/HomeScreen';
import { LoginScreen } from '../features/login/LoginScreen';
import { startMusic } from '../stores/music/backgroundMusic';
import { runSelfUpdate } from '../stores/selfUpdate/runSelfUpdate';
import { useSession } from '../stores/session/useSession';
import { useSettings } from '../features/settings/useSettings';
import { SettingsScreen } from '../features/settings/SettingsScreen';
import { listen } from '../shared/shell-api';
import { ToastProvider } from '../stores/toast/ToastProvider';
import type { AppView } from '../shared/types';
import { NewsFeed } from '../features/news/NewsFeed';
import { ScanLineOverlay } from './ScanLineOverlay';
import { SplashScreen } from './SplashScreen';
import { Starfield } from './Starfield';
import { useShortcuts } from './useShortcuts';
import { ViewItem } from './ViewItem';
import './LauncherApp.css';

export const SILENT_SELF_UPDATE_DELAY_MS = 2_500;

// The page root: picks the view, owns the shortcuts, toasts and the background, and starts the
// music and the silent self-update once.
export function LauncherApp() {
  const { session, loading, handleLogin, handleLogout } = useSession();
  const { settings, loaded: settingsLoaded, refresh } = useSettings();
  const [view, setView] = useState<AppView>('home');

  useEffect(() => {
    startMusic();
    const timer = setTimeout(() => void runSelfUpdate(), SILENT_SELF_UPDATE_DELAY_MS);
    // The page takes no action on "update-available": the home view runs its own check. Unlike a
    // command's answer, a subscription that arrives after the unmount is not dropped but stopped.
    let stop: (() => Promise<void>) | null = null;
    let alive = true;
    listen('update-available', () => {}).then(
      (unlisten) => (alive ? (stop = unlisten) : void unlisten().catch(() => {})),
      () => {},
    );
    return () => {
      alive = false;
      clearTimeout(timer);
      stop?.().catch(() => {});
    };
  }, []);

  useShortcuts(view, session !== null, setView);

  const onLogout = useCallback(async () => {
    if (session) {
      try {
        await authLogout(session.access_token, session.refresh_token);
      } catch {
        // signed out locally all the same
      }
    }
    await handleLogout();
    setView('home');
  }, [session, handleLogout]);

  const key = session ? view : 'login';

  return (
    <ToastProvider>
      <DownloadEndNotice />
      <Starfield />
      <ScanLineOverlay />
      <TitleBar />
      {loading ? (
        <SplashScreen />
      ) : (
        <AnimatePresence mode="wait">
          <ViewItem key={key} viewKey={key}>
            {!session ? (
              <LoginScreen onLogin={(s) => void handleLogin(s)} />
            ) : view === 'home' ? (
              <HomeScreen
                session={session}
                settings={settings}
                onNavigate={setView}
                newsFeed={(token) => <NewsFeed accessToken={token} />}
              />
            ) : (
              <SettingsScreen
                session={session}
                settings={settings}
                settingsLoaded={settingsLoaded}
                onBack={() => setView('home')}
                onLogout={onLogout}
                onSettingsChange={refresh}
              />
            )}
          </ViewItem>
        </AnimatePresence>
      )}
      <StatusBar />
    </ToastProvider>
  );
}
