// The page's one door to the native side. The dialog API is not re-exported: it is its own lazily
// loaded module (loadDialogApi), kept out of the start-up script.
export { invoke, registerCallback } from './core';
export { listen, unlisten } from './event';
export type { LauncherEvent, UnlistenFn } from './event';
export {
  closeWindow,
  DRAG_REGION_ATTRIBUTE,
  installDragRegions,
  internalToggleMaximize,
  minimizeWindow,
  startDragging,
  toggleMaximizeWindow,
} from './window';
export { getAppVersion } from './app';
export { loadStore } from './store';
export type { KeyValueStore } from './store';
export { checkLauncherUpdate, downloadAndInstall } from './updater';
export type { LauncherUpdate, UpdaterProgress } from './updater';
export { protectedTokenClear, protectedTokenLoad, protectedTokenSave } from './tokenStore';
export { openExternal } from './shell';

export const loadDialogApi = () => import('./dialog');
