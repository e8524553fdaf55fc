// Installed into the page by page.addInitScript before any page script runs: a stand-in for the
// shell's page bridge (docs/bridge.md) that answers from a scripted table and records every call.
// The signed-in player and the settings that the browser tests start from.
export const PILOT_SESSION = {
  access_token: 'access-1',
  refresh_token: 'refresh-1',
  user_id: 'u-1',
  display_name: 'Admiral Vance',
  email: '',
  expires_at: Math.floor(Date.now() / 1000) + 7200,
};
export const PILOT_SETTINGS = {
  install_path: '/home/pilot/.local/share/Veltrane',
  build_channel: 'playtest',
  auto_update: true,
  sound_effects: true,
  minimize_to_tray: false,
};

export function installFakeBridge(config) {
  const calls = [];
  const callbacks = new Map();
  let nextCallback = 1;
  const state = {
    installed: config.installed ?? false,
    running: false,
    progress: { downloaded_bytes: 0, total_bytes: 0, files_done: 0, files_total: 0, percent: 0 },
    settings: config.settings,
  };
  const later = (ms, value) => new Promise((resolve) => setTimeout(() => resolve(value), ms));

  // With `holdRestore` the stored-session read answers only when the test calls
  // __fakeRestore.release(): on a busy machine the page's first drawing can come after a timed
  // restore has ended, and the splash would never be seen.
  let releaseRestore = null;
  const restored = config.holdRestore
    ? new Promise((resolve) => (releaseRestore = resolve))
    : Promise.resolve();
  window.__fakeRestore = { release: () => releaseRestore?.() };

  // With `holdDownload` the download stops halfway until the test calls __fakeDownload.release(),
  // and stays in its final step until __fakeDownload.finish(): a busy machine then cannot make a
  // test miss a state that lasts only a moment.
  const gates = { released: !config.holdDownload, finish: null };
  window.__fakeDownload = {
    release: () => void (gates.released = true),
    finish: () => gates.finish?.(),
  };
  // With `holdLogout` a sign-out waits until the test calls __fakeLogout.release(), however long
  // the test takes to look at the waiting button.
  let releaseLogout = null;
  const logoutGate = config.holdLogout
    ? new Promise((resolve) => (releaseLogout = resolve))
    : Promise.resolve();
  window.__fakeLogout = { release: () => releaseLogout?.() };

  function download() {
    const total = config.downloadBytes;
    const files = 12;
    state.progress = {
      downloaded_bytes: 0,
      total_bytes: total,
      files_done: 0,
      files_total: files,
      percent: 0,
    };
    return new Promise((resolve) => {
      let started = Date.now();
      const timer = setInterval(() => {
        if (!gates.released && Date.now() - started > config.downloadMs / 2)
          started = Date.now() - config.downloadMs / 2;
        const f = Math.min(1, (Date.now() - started) / config.downloadMs);
        const done = Math.round(total * f);
        state.progress = {
          downloaded_bytes: done,
          total_bytes: total,
          files_done: Math.floor(files * f),
          files_total: files,
          percent: (done / total) * 100,
        };
        if (f >= 1) {
          clearInterval(timer);
          state.installed = true;
          if (config.holdDownload) gates.finish = () => resolve('0.9.1');
          else setTimeout(() => resolve('0.9.1'), config.finalizeMs);
        }
      }, 100);
    });
  }

  const table = {
    'plugin:token-store|load': () =>
      restored.then(() => later(config.restoreDelayMs, config.storedToken)),
    'plugin:token-store|save': () => null,
    'plugin:token-store|clear': () => null,
    'plugin:store|load': () => 7,
    'plugin:store|get': () => [null, false],
    'plugin:store|delete': () => false,
    'plugin:event|listen': () => 1,
    'plugin:event|unlisten': () => null,
    'plugin:app|version': () => '1.2.3',
    'plugin:updater|check': () => null,
    'plugin:shell|open': () => null,
    'plugin:dialog|open': () => '/home/pilot/Games/Veltrane',
    get_session: () => ({ ...config.session, email: '' }),
    login: (args) => later(300, { ...config.session, email: args.email }),
    logout: () => logoutGate.then(() => null),
    reset_password: () => later(200, null),
    get_settings: () => state.settings,
    save_settings: (args) => {
      state.settings = args.settings;
      return null;
    },
    set_install_path: (args) => {
      state.settings = { ...state.settings, install_path: args.path };
      return null;
    },
    get_game_status: () => ({
      installed: state.installed,
      running: state.running,
      version: state.installed ? '0.9.1' : 'not installed',
      install_path: state.settings.install_path,
    }),
    check_for_updates: () => ({ available: !state.installed }),
    download_update: () => download(),
    get_download_progress: () => state.progress,
    fetch_news: () => later(400, config.news),
  };

  window.__fakeCalls = calls;
  window.__launcherBridge = {
    invoke(name, args) {
      calls.push({ name, args });
      const handler = table[name];
      if (!handler) return Promise.reject(`Command ${name} not found`);
      try {
        return Promise.resolve(handler(args));
      } catch (e) {
        return Promise.reject(String(e));
      }
    },
    registerCallback(fn) {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    runCallback(id, payload) {
      callbacks.get(id)?.(payload);
    },
  };
}
