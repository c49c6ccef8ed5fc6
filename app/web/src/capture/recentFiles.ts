// The window's recent files: the core's list, and the list an older version kept in the page's
// storage, handed over to the core once.

import { inPdfPageFolder } from '../documents/pictureKinds';
import { readSetting, removeSetting } from '../storage';

export const LEGACY_RECENTS_KEY = 'tavrik.recentFiles';
export const RECENT_LIMIT = 20;

export interface RecentFile {
  path: string;
  fileName: string;
  exists: boolean;
}

export function readRecentList(answer: unknown): RecentFile[] | null {
  if (!Array.isArray(answer)) return null;
  return answer.flatMap((raw: unknown) => {
    const entry = (raw ?? {}) as Record<string, unknown>;
    if (typeof entry.path !== 'string') return [];
    const fileName = typeof entry.fileName === 'string' ? entry.fileName : entry.path.slice(entry.path.lastIndexOf('/') + 1);
    return [{ path: entry.path, fileName, exists: entry.exists !== false }];
  });
}

// What the start screen and the palette offer: files still there, not pages the PDF editor wrote.
export const offeredRecents = (files: readonly RecentFile[]): string[] =>
  files.filter((f) => f.exists && !inPdfPageFolder(f.path)).map((f) => f.path);

// The stored list is newest first: adding from its end leaves its first path the most recent. The key
// goes only once every path is in; a list that can never be read goes too, as nothing in it can be kept.
export async function migrateLegacyRecents(add: (path: string) => Promise<unknown>): Promise<void> {
  const stored = readSetting(LEGACY_RECENTS_KEY);
  if (stored === null) return;
  let paths: unknown;
  try {
    paths = JSON.parse(stored);
  } catch {
    paths = [];
  }
  const list = Array.isArray(paths) ? paths.filter((p): p is string => typeof p === 'string') : [];
  try {
    for (const path of [...list].reverse()) await add(path);
  } catch {
    return;
  }
  removeSetting(LEGACY_RECENTS_KEY);
}
