// Local storage for tests that run without a page: the window's storage stubbed over a map that the
// test reads and fills.

import { vi } from 'vitest';

export function storedSettings(): Map<string, string> {
  const stored = new Map<string, string>();
  vi.stubGlobal('window', {
    localStorage: {
      getItem: (key: string) => stored.get(key) ?? null,
      setItem: (key: string, value: string) => void stored.set(key, value),
      removeItem: (key: string) => void stored.delete(key),
    },
  });
  return stored;
}
