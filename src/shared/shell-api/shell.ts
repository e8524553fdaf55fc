import { invoke } from './core';

// Opens an address in the system browser; the shell applies its own address rule.
export const openExternal = (path: string) => invoke<null>('plugin:shell|open', { path });
