// Changing the sort of the window's listing. The core lists in ascending order: a new key is listed
// again, the other direction of the same key is the listing reversed in the page. The newest change
// wins: an answer for an older one, or for a listing the window has left, is dropped.

import type { Backend } from '../backend/client';
import type { FolderListing } from '../main/listing';
import { arranged, indexOfPath, reversedListing } from '../main/listing';
import type { WindowController } from '../main/windowController';
import { keyOf } from '../main/workspace';
import { readSort, writeSort, type Sort } from './gridPrefs';

export type SortCalls = Pick<Backend, 'listFolder' | 'listPaths'>;

export class ListingSorter {
  private changes = 0;

  constructor(private readonly controller: WindowController, private readonly calls: SortCalls) {}

  async change(next: Sort): Promise<void> {
    const previous = readSort();
    writeSort(next);
    const change = ++this.changes;
    const { workspace } = this.controller;
    const asked = workspace.browsing;
    const { listing, sort } = asked;
    if (!listing) return;
    if (sort && sort.key === next.key) {
      if (sort.descending !== next.descending) workspace.setBrowsing(this.withCurrent({ ...asked, ...reversedListing(listing, asked.order), sort: next }));
      return;
    }
    let answer: FolderListing;
    try {
      const listed = asked.virtualBase ? this.calls.listPaths([...asked.virtualBase], next.key) : this.calls.listFolder(listing.folder, next.key);
      answer = (await listed) as unknown as FolderListing;
    } catch (caught) {
      if (change !== this.changes) return;
      writeSort(previous);
      this.controller.reportError(caught);
      return;
    }
    const now = workspace.browsing;
    if (change !== this.changes || now.listing !== listing) return;
    workspace.setBrowsing(this.withCurrent({ ...now, ...arranged(answer, next) }));
  }

  // The shown entry follows the picture to its new place.
  private withCurrent<B extends { listing: FolderListing; index: number | null }>(browsing: B): B {
    const current = this.controller.workspace.current;
    return { ...browsing, index: current ? indexOfPath(browsing.listing, keyOf(current)) : null };
  }
}
