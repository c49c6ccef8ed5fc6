// Local storage for tests of the last-opened record: it holds `room` characters at most, as a full
// profile does, and counts its writes.

import { vi } from 'vitest';
import { LAST_IMAGE_KEY, type RecordStorage } from './lastOpened';

export function memoryStorage(room = Infinity) {
  const items = new Map<string, string>();
  const storage: RecordStorage & { items: Map<string, string> } = {
    items,
    getItem: (key) => items.get(key) ?? null,
    setItem: vi.fn((key: string, value: string) => {
      if (value.length > room) throw new DOMException('full', 'QuotaExceededError');
      items.set(key, value);
    }),
    removeItem: (key) => void items.delete(key),
  };
  return storage;
}

// The stored record as data, or undefined when there is none.
export function storedRecord(storage: { items: Map<string, string> }): unknown {
  const text = storage.items.get(LAST_IMAGE_KEY);
  return text === undefined ? undefined : JSON.parse(text);
}
