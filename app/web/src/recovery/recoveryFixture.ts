// A document window over a core whose recovery store answers from a table, for the tests of
// crash recovery: every call is a mock, and files exist when the table says so.

import { vi, type Mock } from 'vitest';
import { WindowController, type WindowCalls } from '../main/windowController';

export const picture = (docId: number, path = `/store/${docId}.png`) =>
  ({ docId, path, fileName: path.split('/').pop()!, width: 10, height: 10 });

export const box = (id: string) =>
  ({ id, kind: 'rect', bounds: { x: 1, y: 1, width: 5, height: 5 }, stroke: { color: { r: 0, g: 0, b: 0, a: 255 }, width: 2 } });

export interface StoreTable {
  // Session id → what `recovery_restore` answers.
  sessions?: Record<string, unknown[]>;
  // Paths that are files, with their facts.
  files?: Record<string, { modifiedMs: number; size: number }>;
}

export function recoveryWindow(table: StoreTable = {}, listsSessions = true) {
  const sessions = table.sessions ?? {};
  const files = table.files ?? {};
  let begun = 0;
  const listingOf = (paths: string[]) => ({
    listingId: 1, folder: '', selectedIndex: null,
    entries: paths.map((path) => ({ path, name: path.split('/').pop()!, size: 1, modifiedMs: 0, width: 10, height: 10 })),
  });
  const calls = {
    openImage: vi.fn(async (path: string) => picture(100, path)),
    listFolder: vi.fn(async (path: string) => ({ ...listingOf([path]), folder: '/p', selectedIndex: 0 })),
    listPaths: vi.fn(async (paths: string[]) => listingOf(paths)),
    fileStat: vi.fn(async (path: string) => (files[path] ? { exists: true, isDir: false, ...files[path] } : { exists: false, isDir: false })),
    recoveryBegin: vi.fn(async () => `own-${++begun}`),
    recoverySave: vi.fn(async (_sessionId: string, _items: unknown[]) => undefined),
    recoveryList: vi.fn(async () => Object.entries(sessions).map(([id, items]) => ({
      id, createdMs: 1, updatedMs: 2,
      items: items.map((item) => ({ ...(item as object), annotationCount: 1, edited: false, sourceMissing: false, sourceChanged: false })),
    }))),
    recoveryRestore: vi.fn(async (id: string) => {
      if (!sessions[id]) throw { code: 'busy', message: `session ${id} is owned by another process` };
      return sessions[id];
    }),
    recoveryDiscard: vi.fn(async () => undefined),
    takeInitialPaths: vi.fn(async () => [] as string[]),
    uiReady: vi.fn(async () => [] as string[]),
    closeWindow: vi.fn(async () => undefined),
  };
  // The calls the tests do not look at answer nothing, and listeners stop at once.
  const quiet = new Proxy(calls, {
    get: (target, name: string) => (target as Record<string, Mock>)[name] ??
      (name.startsWith('on') ? async () => () => undefined : async () => undefined),
  });
  const controller = new WindowController(quiet as unknown as WindowCalls, undefined, undefined, listsSessions);
  return { calls, controller };
}
