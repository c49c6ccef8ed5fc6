import { expect, it } from 'vitest';
import { indexOfPath, neighbourPaths, type FolderListing } from './listing';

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
