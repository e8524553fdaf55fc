import { invoke } from './core';

// The desktop's protected per-user secret storage, holding the one refresh-token entry.
export const protectedTokenLoad = () => invoke<string | null>('plugin:token-store|load', {});
export const protectedTokenSave = (token: string) =>
  invoke<null>('plugin:token-store|save', { token }).then(() => undefined);
export const protectedTokenClear = () =>
  invoke<null>('plugin:token-store|clear', {}).then(() => undefined);
