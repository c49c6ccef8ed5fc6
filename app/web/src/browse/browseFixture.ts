// A window for the browsing tests: a controller over stand-in calls, a listing of named files, and a
// local storage that the sort and size settings can be stored in.

import { vi } from 'vitest';
import type { ImageSummary } from '../backend/records';
import { NO_BROWSING, type FolderListing } from '../main/listing';
import { WindowController, type WindowCalls } from '../main/windowController';

let listings = 0;

export function listingOf(folder: string, names: readonly string[], selectedIndex: number | null = null): FolderListing {
  return {
    listingId: ++listings,
    folder,
    entries: names.map((name, i) => ({ path: `${folder}/${name}`, name, size: 1000 * (i + 1), modifiedMs: 0, width: 10, height: 10 })),
    selectedIndex,
  };
}

export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

// A window showing `shown` from `listing`, browsed in ascending name order.
export function browsingWindow(listing: FolderListing, shown: string | null, now: () => number = () => 0) {
  const calls = {
    closeImage: vi.fn(async () => undefined),
    setWindowDirty: vi.fn(async () => undefined),
    openImage: vi.fn(async (path: string) => ({ docId: 1, path, fileName: path.split('/').pop() })),
    listFolder: vi.fn(async (): Promise<unknown> => listing),
    recentAdd: vi.fn(async () => undefined),
    preloadImages: vi.fn(async () => undefined),
  };
  const controller = new WindowController(calls as unknown as WindowCalls, now);
  if (shown !== null) controller.workspace.show({ docId: 1, path: shown, fileName: shown.split('/').pop() } as ImageSummary);
  const index = listing.entries.findIndex((e) => e.path === shown);
  controller.workspace.setBrowsing({ ...NO_BROWSING, listing, index: index < 0 ? null : index, sort: { key: 'name', descending: false } });
  return { controller, calls };
}
