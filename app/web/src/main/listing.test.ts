import { expect, it } from 'vitest';
import { arranged, coreIndex, indexOfPath, neighbourPaths, reversedListing, type Browsing, type FolderListing } from './listing';

const listing = (paths: string[]): FolderListing => ({
  listingId: 1,
  folder: '/f',
  entries: paths.map((path) => ({ path, name: path, size: 0, modifiedMs: 0, width: null, height: null })),
  selectedIndex: null,
});

it.each([
  ['the next entry first, then the previous', ['/a.png', '/b.png', '/c.png'], 1, ['/c.png', '/a.png']],
  ['only the next at the start', ['/a.png', '/b.png'], 0, ['/b.png']],
  ['only the previous at the end', ['/a.png', '/b.png'], 1, ['/a.png']],
  ['no PDFs, whatever their case', ['/a.PDF', '/b.png', '/c.pdf'], 1, []],
  ['nothing in a listing of one', ['/a.png'], 0, []],
])('preloads %s', (_what, paths, index, expected) => {
  expect(neighbourPaths(listing(paths), index)).toEqual(expected);
});

it.each([
  ['/f/b.png', 1],
  ['/f/b.png/', 1],
  ['\\f\\b.png', 1],
  ['/f/B.png', null],
  ['/f', null],
])('finds %s at entry %s', (path, expected) => {
  expect(indexOfPath(listing(['/f/a.png', '/f/b.png']), path)).toBe(expected);
});

it('keeps each thumbnail with its entry when a listing is reversed, and undoes the reversal when reversed again', () => {
  const ascending = listing(['/f/a.png', '/f/b.png', '/f/c.png']);
  const descending = arranged({ ...ascending, selectedIndex: 0 }, { key: 'name', descending: true });
  const addressOf = (shown: Pick<Browsing, 'order'> & { listing: FolderListing }, index: number) =>
    [shown.listing.entries[index].path, `thumb/${shown.listing.listingId}/${coreIndex(shown, index)}`];
  expect([0, 1, 2].map((i) => addressOf(descending, i))).toEqual([
    ['/f/c.png', 'thumb/1/2'], ['/f/b.png', 'thumb/1/1'], ['/f/a.png', 'thumb/1/0'],
  ]);
  expect(descending.listing.selectedIndex).toBe(2);
  const back = reversedListing(descending.listing, descending.order);
  expect([0, 1, 2].map((i) => addressOf(back, i))).toEqual([
    ['/f/a.png', 'thumb/1/0'], ['/f/b.png', 'thumb/1/1'], ['/f/c.png', 'thumb/1/2'],
  ]);
  expect(arranged(ascending, { key: 'size', descending: false })).toMatchObject({ listing: ascending, order: null });
});
