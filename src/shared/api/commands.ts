import { invoke } from '../shell-api';
import type {
  DownloadProgress,
  GameStatus,
  GameWork,
  NewsItem,
  Session,
  UpdateInfo,
} from '../types';

// The page command client: one function per launcher command the views use. No state, no timeout,
// no retry; failures go to the caller unchanged (fetchNews excepted).

const channelArg = (channel?: string | null) =>
  typeof channel === 'string' && channel !== '' ? channel : null;

export const authLogin = (email: string, password: string) =>
  invoke<Session>('login', { email, password });

export const authRegister = (email: string, password: string, displayName: string) =>
  invoke<Session>('register', { email, password, displayName });

// The refresh token goes along so that the server ends it too; without it the server ends only the
// access token.
export const authLogout = (accessToken: string, refreshToken?: string) =>
  invoke<null>('logout', refreshToken ? { accessToken, refreshToken } : { accessToken });

export const authGetSession = (refreshToken: string) =>
  invoke<Session>('get_session', { refreshToken });

export const authResetPassword = (email: string) => invoke<null>('reset_password', { email });

export const authConfirmPasswordReset = (token: string, newPassword: string) =>
  invoke<null>('confirm_password_reset', { token, newPassword });

// With a session's access token the server's own news are listed; without one the native side asks
// with the server key.
export async function fetchNews(limit?: number, accessToken?: string): Promise<NewsItem[]> {
  const args = accessToken ? { limit: limit ?? 10, accessToken } : { limit: limit ?? 10 };
  try {
    return await invoke<NewsItem[]>('fetch_news', args);
  } catch (e) {
    console.error('Failed to fetch news:', e);
    return [];
  }
}

export const checkForUpdates = (channel?: string | null) =>
  invoke<UpdateInfo>('check_for_updates', { channel: channelArg(channel) });

export const downloadUpdate = (channel?: string | null) =>
  invoke<string>('download_update', { channel: channelArg(channel) });

export const getDownloadProgress = () => invoke<DownloadProgress>('get_download_progress', {});

export const launchGame = (accessToken: string, refreshToken: string) =>
  invoke<null>('launch_game', { accessToken, refreshToken });

export const getGameStatus = () => invoke<GameStatus>('get_game_status', {});

export const getGameWork = () => invoke<GameWork>('get_game_work', {});

// Settles when run `run` ends, as that run's own command would have: a download with its version.
export const waitForGameWork = <T = string | null>(run: number) =>
  invoke<T>('wait_for_game_work', { run });
