import { afterEach, expect, it, vi } from 'vitest';
import type { FolderListing } from '../main/listing';
import { browsingWindow, deferred, listingOf } from './browseFixture';
import { storedSettings } from '../storageFixture';
import { readSort } from './gridPrefs';
import { ListingSorter, type SortCalls } from './listingSorter';

afterEach(() => vi.unstubAllGlobals());

const names = (listing: FolderListing | null) => listing?.entries.map((e) => e.name);

it('reverses the listing in the page for the other direction of the same key, and follows the shown picture', async () => {
  storedSettings();
  const listing = listingOf('/f', ['a.png', 'b.png', 'c.png', 'd.png']);
  const { controller } = browsingWindow(listing, '/f/b.png');
  const calls = { listFolder: vi.fn(), listPaths: vi.fn() };
  await new ListingSorter(controller, calls as unknown as SortCalls).change({ key: 'name', descending: true });
  const { browsing } = controller.workspace;
  expect(calls.listFolder).not.toHaveBeenCalled();
  expect(names(browsing.listing)).toEqual(['d.png', 'c.png', 'b.png', 'a.png']);
  expect(browsing).toMatchObject({ index: 2, order: [3, 2, 1, 0], sort: { key: 'name', descending: true } });
  expect(readSort()).toEqual({ key: 'name', descending: true });
});

it('lists again for another key, reversed when descending, from the kept paths of a listing of chosen files', async () => {
  storedSettings();
  const listing = listingOf('/f', ['a.png', 'b.png', 'c.png']);
  const { controller } = browsingWindow(listing, '/f/a.png');
  controller.workspace.setBrowsing({ ...controller.workspace.browsing, virtualBase: ['/f/a.png', '/f/b.png', '/f/c.png'] });
  const bySize = listingOf('/f', ['c.png', 'a.png', 'b.png']);
  const calls = { listFolder: vi.fn(), listPaths: vi.fn(async () => bySize) };
  await new ListingSorter(controller, calls as unknown as SortCalls).change({ key: 'size', descending: true });
  expect(calls.listPaths).toHaveBeenCalledWith(['/f/a.png', '/f/b.png', '/f/c.png'], 'size');
  const { browsing } = controller.workspace;
  expect(names(browsing.listing)).toEqual(['b.png', 'a.png', 'c.png']);
  expect(browsing).toMatchObject({ index: 1, order: [2, 1, 0], sort: { key: 'size', descending: true } });
});

it('drops an answer that a newer sort change overtook, and one for a listing the window has left', async () => {
  storedSettings();
  const listing = listingOf('/f', ['a.png', 'b.png']);
  const { controller } = browsingWindow(listing, '/f/a.png');
  const slow = deferred<unknown>();
  const calls = { listFolder: vi.fn(() => slow.promise), listPaths: vi.fn() };
  const sorter = new ListingSorter(controller, calls as unknown as SortCalls);
  const older = sorter.change({ key: 'size', descending: false });
  const newer = deferred<unknown>();
  calls.listFolder.mockImplementation(() => newer.promise);
  const newest = sorter.change({ key: 'modified', descending: false });
  // The older answer comes first, while the newer one is still out.
  slow.resolve(listingOf('/f', ['b.png', 'a.png']));
  await older;
  expect(controller.workspace.browsing.listing).toBe(listing);
  newer.resolve(listingOf('/f', ['a.png', 'b.png']));
  await newest;
  expect(controller.workspace.browsing.sort).toEqual({ key: 'modified', descending: false });

  const other = listingOf('/g', ['x.png']);
  const left = deferred<unknown>();
  calls.listFolder.mockImplementation(() => left.promise);
  const pending = sorter.change({ key: 'modified', descending: false });
  controller.workspace.setBrowsing({ ...controller.workspace.browsing, listing: other });
  left.resolve(listingOf('/f', ['a.png', 'b.png']));
  await pending;
  expect(controller.workspace.browsing.listing).toBe(other);
});

it('reports a failed listing and stores the sort it had before', async () => {
  const stored = storedSettings();
  stored.set('tavrik.grid.sort', JSON.stringify({ key: 'modified', descending: true }));
  const listing = listingOf('/f', ['a.png']);
  const { controller } = browsingWindow(listing, '/f/a.png');
  const calls = { listFolder: vi.fn(async () => Promise.reject({ code: 'io', message: 'Permission denied' })), listPaths: vi.fn() };
  await new ListingSorter(controller, calls as unknown as SortCalls).change({ key: 'size', descending: false });
  expect(controller.error).toEqual({ code: 'io', message: 'Permission denied' });
  expect(readSort()).toEqual({ key: 'modified', descending: true });
  expect(controller.workspace.browsing.listing).toBe(listing);
});

it('stores the sort and does nothing else without a listing', async () => {
  storedSettings();
  const { controller } = browsingWindow(listingOf('/f', []), null);
  controller.workspace.setBrowsing({ ...controller.workspace.browsing, listing: null });
  const calls = { listFolder: vi.fn(), listPaths: vi.fn() };
  await new ListingSorter(controller, calls as unknown as SortCalls).change({ key: 'dimensions', descending: false });
  expect(readSort()).toEqual({ key: 'dimensions', descending: false });
  expect(calls.listFolder).not.toHaveBeenCalled();
});

it('sorts the folder around a PDF opened from it, whose shown page keeps its place among the pages', async () => {
  storedSettings();
  const pages = listingOf('/tmp/Lorvane-pdf/1-0', ['Doc p0001.png', 'Doc p0002.png']);
  const { controller } = browsingWindow(pages, '/tmp/Lorvane-pdf/1-0/Doc p0002.png');
  const folder = listingOf('/f', ['a.png', 'Doc.pdf', 'z.png']);
  const parent = { ...controller.workspace.browsing, listing: folder, index: 1 };
  controller.pdfFolder.enter({ parent, pdf: '/f/Doc.pdf', pages: 2 });
  const bySize = listingOf('/f', ['z.png', 'a.png', 'Doc.pdf']);
  const calls = { listFolder: vi.fn(async () => bySize), listPaths: vi.fn() };
  const sorter = new ListingSorter(controller, calls as unknown as SortCalls);
  await sorter.change({ key: 'size', descending: false });
  expect(calls.listFolder).toHaveBeenCalledWith('/f', 'size');
  expect(calls.listPaths).not.toHaveBeenCalled();
  expect(controller.browsed).toMatchObject({ listing: bySize, index: 2, sort: { key: 'size', descending: false } });
  expect(controller.workspace.browsing).toMatchObject({ listing: pages, index: 1, sort: { key: 'name', descending: false } });
  await sorter.change({ key: 'size', descending: true });
  expect(names(controller.browsed.listing)).toEqual(['Doc.pdf', 'a.png', 'z.png']);
  expect(controller.browsed.index).toBe(0);
  expect(controller.workspace.browsing.listing).toBe(pages);
});
