// The folder listing a document window browses: the core's listing, the shown entry, whether the
// filmstrip is shown, and for a listing built from several opened paths the paths it came from.

export interface FolderEntry {
  path: string;
  name: string;
  size: number;
  modifiedMs: number;
  width: number | null;
  height: number | null;
}

export interface FolderListing {
  listingId: number;
  folder: string;
  entries: FolderEntry[];
  selectedIndex: number | null;
}

export interface Browsing {
  listing: FolderListing | null;
  index: number | null;
  filmstrip: boolean;
  // The paths a virtual listing was built from, kept so that it can be listed again; null for a folder.
  virtualBase: readonly string[] | null;
}

// The filmstrip is shown until the user hides it; a cleared workspace shows it again.
export const NO_BROWSING: Browsing = { listing: null, index: null, filmstrip: true, virtualBase: null };

// Paths from the core and from the page compare with backslashes as "/" and without trailing slashes.
export function normalisePath(path: string): string {
  return path.replace(/\\/g, '/').replace(/(.)\/+$/, '$1');
}

export function indexOfPath(listing: FolderListing, path: string): number | null {
  const wanted = normalisePath(path);
  const found = listing.entries.findIndex((e) => normalisePath(e.path) === wanted);
  return found < 0 ? null : found;
}

export const isPdfPath = (path: string): boolean => /\.pdf$/i.test(path);

// The pictures worth decoding ahead of a step: the next entry, then the previous one.
export function neighbourPaths(listing: FolderListing, index: number): string[] {
  return [index + 1, index - 1]
    .filter((i) => i >= 0 && i < listing.entries.length)
    .map((i) => listing.entries[i].path)
    .filter((path) => !isPdfPath(path));
}

export function entryAt(browsing: Browsing, index: number): FolderEntry | null {
  return browsing.listing?.entries[index] ?? null;
}

// Which way the browsing keys can step from the shown entry. With no entry shown, the next one is the first.
export function listingSteps(browsing: Browsing): { previous: boolean; next: boolean; current: boolean } | null {
  const count = browsing.listing?.entries.length ?? 0;
  if (count === 0) return null;
  const index = browsing.index;
  return { previous: index !== null && index > 0, next: index === null || index + 1 < count, current: index !== null };
}

// The entry a browsing step opens, or null past either end.
export function steppedIndex(browsing: Browsing, by: 1 | -1): number | null {
  const count = browsing.listing?.entries.length ?? 0;
  const target = browsing.index === null ? (by > 0 ? 0 : -1) : browsing.index + by;
  return target >= 0 && target < count ? target : null;
}
