import { invoke } from './core';

// The page's own window is always "main".
const WINDOW = { label: 'main' };

export const DRAG_REGION_ATTRIBUTE = 'data-launcher-drag-region';

export const minimizeWindow = () => invoke<null>('plugin:window|minimize', WINDOW);
export const toggleMaximizeWindow = () => invoke<null>('plugin:window|toggle_maximize', WINDOW);
export const closeWindow = () => invoke<null>('plugin:window|close', WINDOW);
export const startDragging = () => invoke<null>('plugin:window|start_dragging', WINDOW);
export const internalToggleMaximize = () =>
  invoke<null>('plugin:window|internal_toggle_maximize', WINDOW);

// The shell has no drag-region script of its own, so the page moves the window itself: a primary
// press on an element that itself carries the marker starts a move, a double press toggles
// maximised. Children without their own marker (the mark, the dot, buttons) do neither.
export function handleDragRegionPress(e: MouseEvent): void {
  if (e.button !== 0) return;
  const target = e.target;
  if (!(target instanceof Element) || !target.hasAttribute(DRAG_REGION_ATTRIBUTE)) return;
  e.preventDefault();
  const done = e.detail === 2 ? internalToggleMaximize() : startDragging();
  done.catch(() => {});
}

export function installDragRegions(doc: Document = document): () => void {
  doc.addEventListener('mousedown', handleDragRegionPress);
  return () => doc.removeEventListener('mousedown', handleDragRegionPress);
}
