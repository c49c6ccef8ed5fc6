// The folder browsing of a document window: the grid over the stage with its stored sort and size, the
// sort changes, and the watcher that keeps the listing and the shown file in step with the disk.

import { useEffect, useState, type ReactNode } from 'react';
import type { Backend } from '../backend/client';
import { coreIndex } from '../main/listing';
import type { WindowController } from '../main/windowController';
import { keyOf } from '../main/workspace';
import { pdfThumbnailsFor, type PdfThumbnails } from '../pdf/pdfThumbnails';
import { DiskWatch } from './diskWatch';
import { GridView } from './GridView';
import { readSort, readThumbSize, thumbSize, writeThumbSize, type Sort } from './gridPrefs';
import { ListingSorter } from './listingSorter';
import { tKey } from '../i18n/tKey';

export type BrowseCalls = Pick<Backend, 'listFolder' | 'listPaths' | 'watchPaths' | 'onFsChange' | 'thumbUrl' | 'readPdf'>;

export interface FolderBrowser {
  gridOpen: boolean;
  toggleGrid: () => void;
  // The grid when it is open.
  grid: ReactNode;
  // The address of the thumbnail shown at an index of the window's listing.
  thumbFor: (listingId: number, index: number) => string;
  pdfThumbs: PdfThumbnails;
}

const pageTimers = {
  now: () => Date.now(),
  setTimeout: (run: () => void, ms: number) => window.setTimeout(run, ms),
  clearTimeout: (handle: unknown) => window.clearTimeout(handle as number),
};

export function useFolderBrowser(controller: WindowController, calls: BrowseCalls, options: { showKeys: boolean }): FolderBrowser {
  const [sorter] = useState(() => new ListingSorter(controller, calls));
  const [watch] = useState(() => new DiskWatch(controller, calls, pageTimers));
  const [sort, setSort] = useState<Sort>(readSort);
  const [thumb, setThumb] = useState(readThumbSize);
  // The picture the grid was opened over (null: none); undefined while it is closed. Showing another
  // picture, or losing the listing, closes it.
  const [openedOver, setOpenedOver] = useState<string | null | undefined>(undefined);
  const { workspace } = controller;
  // A PDF opened from a folder with its page strip closed browses that folder.
  const browsing = controller.browsed;
  const currentKey = workspace.current ? keyOf(workspace.current) : null;
  const listing = browsing.listing;
  const gridOpen = listing !== null && openedOver !== undefined && openedOver === currentKey;

  useEffect(() => {
    let live = true;
    let stop: (() => void) | undefined;
    calls.onFsChange((change) => watch.take(change)).then((s) => (live ? (stop = s) : s()), () => undefined);
    const unfollow = controller.subscribe(() => watch.follow());
    return () => {
      live = false;
      stop?.();
      unfollow();
      watch.stop();
    };
  }, [calls, controller, watch]);

  // The strips show the window's listing and the folder around a PDF: each has its own index map.
  const thumbFor = (listingId: number, index: number) => {
    const shown = [workspace.browsing, controller.pdfFolder.context?.parent].find((b) => b?.listing?.listingId === listingId);
    return calls.thumbUrl(listingId, coreIndex(shown ?? workspace.browsing, index));
  };
  const pdfThumbs = pdfThumbnailsFor(calls);
  // The grid and the comparison cover the same stage: one closes the other.
  const toggleGrid = () => {
    if (gridOpen) setOpenedOver(undefined);
    else if (!listing) controller.notifications.notify('app', tKey('Open a folder or several images first'));
    else {
      if (controller.comparison.pair) controller.comparison.close();
      setOpenedOver(currentKey);
    }
  };
  const close = () => setOpenedOver(undefined);

  const grid = gridOpen && listing && (
    <GridView listing={listing} current={browsing.index} annotated={workspace.annotatedPaths()}
      thumbFor={(index) => thumbFor(listing.listingId, index)} pdfThumbs={pdfThumbs} sort={sort} thumb={thumb} showKeys={options.showKeys}
      onSort={(next) => {
        setSort(next);
        void sorter.change(next).then(() => setSort(readSort()));
      }}
      onThumb={(size) => {
        setThumb(thumbSize(size));
        writeThumbSize(size);
      }}
      onOpen={(index) => (index === browsing.index ? close() : void controller.openBrowsed(index))}
      onCompare={(first, second) => {
        close();
        void controller.comparison.compare(listing.entries[first].path, listing.entries[second].path);
      }}
      onClose={close} />
  );
  return { gridOpen, toggleGrid, grid, thumbFor, pdfThumbs };
}
