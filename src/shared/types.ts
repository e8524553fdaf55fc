// Records exchanged with the launcher's commands (snake_case keys, as the native side writes them).

export interface Session {
  access_token: string;
  refresh_token: string;
  user_id: string;
  display_name: string;
  email: string;
  expires_at: number;
}

export interface LauncherSettings {
  install_path: string;
  build_channel: string;
  auto_update: boolean;
  sound_effects: boolean;
  minimize_to_tray: boolean;
}

export interface UpdateInfo {
  available: boolean;
  current_version?: string | null;
  latest_version?: string | null;
  download_size?: number;
  files_to_update?: number;
  requires_launcher_update?: boolean;
  min_launcher_version?: string | null;
}

export interface DownloadProgress {
  downloaded_bytes: number;
  total_bytes: number;
  files_done: number;
  files_total: number;
  percent: number;
}

export interface GameStatus {
  installed: boolean;
  running: boolean;
  version: string;
  install_path: string;
}

export interface NewsItem {
  id: string;
  title: string;
  body: string;
  category: string;
  image_url: string | null;
  published_at: string;
}

// What game work the launcher runs now: a download, an uninstall or a change of the install
// folder, with the number of that run; both null when none runs.
export interface GameWork {
  work: 'download' | 'uninstall' | 'install_path' | null;
  run: number | null;
}

// The page's two signed-in views.
export type AppView = 'home' | 'settings';
