import { invoke } from './core';

// The shell's key-value store, one file per store. Opening resolves to a handle on the open file.
export interface KeyValueStore {
  get<T>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<boolean>;
}

export async function loadStore(path: string): Promise<KeyValueStore> {
  const rid = await invoke<number>('plugin:store|load', { path, options: {} });
  return {
    async get<T>(key: string) {
      const [value, exists] = await invoke<[T | null, boolean]>('plugin:store|get', { rid, key });
      return exists && value !== null ? value : undefined;
    },
    async set(key, value) {
      await invoke<null>('plugin:store|set', { rid, key, value });
    },
    delete: (key) => invoke<boolean>('plugin:store|delete', { rid, key }),
  };
}
