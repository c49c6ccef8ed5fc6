// Changing the sort of the listing the window browses: its own, or the folder around a PDF opened from
// it while the page strip is closed (the PDF's pages keep their order). The core lists in ascending
// order: a new key is listed again, the other direction of the same key is the listing reversed in the
// page. The newest change wins: an answer for an older one, or for a listing the window has left, is dropped.

import type { Backend } from '../backend/client';
import type { Browsing, FolderListing } from '../main/listing';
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
    const asked = this.controller.browsed;
    const { listing, sort } = asked;
    if (!listing) return;
    if (sort && sort.key === next.key) {
      if (sort.descending !== next.descending) this.show(asked, { ...asked, ...reversedListing(listing, asked.order), sort: next });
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
    const now = this.controller.browsed;
    if (change !== this.changes || now.listing !== listing) return;
    this.show(now, { ...now, ...arranged(answer, next) });
  }

  // In place of `was`, which the window still browses; the shown entry follows the picture (or the PDF
  // whose page is shown) to its new place.
  private show(was: Browsing, sorted: Browsing & { listing: FolderListing }): void {
    const { workspace, pdfFolder } = this.controller;
    const nested = pdfFolder.context?.parent === was ? pdfFolder.context : null;
    const current = nested ? nested.pdf : workspace.current ? keyOf(workspace.current) : null;
    const next = { ...sorted, index: current === null ? null : indexOfPath(sorted.listing, current) };
    if (nested) pdfFolder.setParent(next);
    else workspace.setBrowsing(next);
  }
}
