import { invoke } from './core';

// The file dialogs. Loaded on demand (its own script file), so the start-up script stays small.
export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
}

export function open(options: OpenDialogOptions): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|open', { options: { multiple: false, ...options } });
}
