// The folder listing a document window browses: the core's listing, the shown entry, whether the
// filmstrip is shown, and for a listing built from several opened paths the paths it came from.
// The core lists in ascending order only: a descending listing holds the entries reversed, with the
// index map from each shown position to the core's index, which the thumbnail addresses need.

import type { Sort } from '../browse/gridPrefs';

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
  // The sort the listing is shown in (null: not known), and the core's index of each shown position
  // (null: the same position).
  sort: Sort | null;
  order: readonly number[] | null;
}

// The filmstrip is shown until the user hides it; a cleared workspace shows it again.
export const NO_BROWSING: Browsing = { listing: null, index: null, filmstrip: true, virtualBase: null, sort: null, order: null };

export type Arranged = Pick<Browsing, 'sort' | 'order'> & { listing: FolderListing };

// The same listing the other way round, its index map composed with the one it had.
export function reversedListing(listing: FolderListing, order: readonly number[] | null): { listing: FolderListing; order: number[] } {
  const last = listing.entries.length - 1;
  return {
    listing: {
      ...listing,
      entries: listing.entries.toReversed(),
      selectedIndex: listing.selectedIndex === null ? null : last - listing.selectedIndex,
    },
    order: listing.entries.map((_, shown) => order?.[last - shown] ?? last - shown),
  };
}

// A listing as the core answered it (ascending), shown in `sort`.
export function arranged(listing: FolderListing, sort: Sort): Arranged {
  return sort.descending ? { ...reversedListing(listing, null), sort } : { listing, sort, order: null };
}

// The core's index of the entry shown at `index`: what its thumbnail address names.
export const coreIndex = (browsing: Pick<Browsing, 'order'>, index: number): number => browsing.order?.[index] ?? index;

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
