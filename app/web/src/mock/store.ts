// The stand-in backend's lasting state (recent files, preferences, shortcuts, recovery sessions),
// kept as JSON in the browser's local storage, each value under "lv.mock." and its name.

import type { Json } from '../backend/records';

export const STORE_PREFIX = 'lv.mock.';

export interface MockStore {
  get<T extends Json>(name: string, fallback: T): T;
  set(name: string, value: Json): void;
}

// A value that cannot be read back (another program's, or cut short) counts as never stored.
export function localStore(storage: Pick<Storage, 'getItem' | 'setItem'> | undefined): MockStore {
  const memory = new Map<string, string>();
  const read = (key: string) => (storage ? storage.getItem(key) : (memory.get(key) ?? null));
  const write = (key: string, text: string) => (storage ? storage.setItem(key, text) : memory.set(key, text));
  return {
    get<T extends Json>(name: string, fallback: T): T {
      const text = read(STORE_PREFIX + name);
      if (text === null) return fallback;
      try {
        return JSON.parse(text) as T;
      } catch {
        return fallback;
      }
    },
    set(name, value) {
      write(STORE_PREFIX + name, JSON.stringify(value));
    },
  };
}
