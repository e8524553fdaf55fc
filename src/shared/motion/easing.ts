// The page's one easing curve for view changes, toasts and panel entries.
export const EASE_OUT_EXPO: [number, number, number, number] = [0.16, 1, 0.3, 1];
