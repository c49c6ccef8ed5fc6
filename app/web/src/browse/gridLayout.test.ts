import { expect, it } from 'vitest';
import { anchoredScroll, centringScroll, drawnRows, gridLayout, revealingScroll, rowsPerPage, rowTop } from './gridLayout';

it.each([
  // width, thumb, count → columns, cell width, cell height, row height, rows, total height
  [1200, 160, 1000, 6, 187, 162, 172, 167, 28738],
  [1200, 96, 1000, 11, 97, 95, 105, 91, 9569],
  [1200, 256, 7, 4, 286, 237, 247, 2, 508],
  // Narrower than one thumbnail: one column as wide as there is room.
  [100, 160, 3, 1, 76, 79, 89, 3, 281],
  // No room at all still lays out one column of the smallest cells.
  [0, 160, 2, 1, 1, 23, 33, 2, 80],
  [1200, 160, 0, 6, 187, 162, 172, 0, 0],
  [1200, 160, 1, 6, 187, 162, 172, 1, 186],
])('%i px wide at size %i with %i entries', (width, thumb, count, columns, cellWidth, cellHeight, rowHeight, rows, totalHeight) => {
  expect(gridLayout(width, thumb, count)).toEqual({ count, columns, cellWidth, cellHeight, rowHeight, rows, totalHeight });
});

const thousand = gridLayout(1200, 160, 1000);

it.each([
  ['at the top: the rows in view and one below', 0, 700, { first: 0, last: 5 }],
  ['a little down: one row above as well', 400, 700, { first: 1, last: 7 }],
  ['an overscrolled top counts as the top', -80, 700, { first: 0, last: 5 }],
  ['at the end: kept within the rows', 28738 - 700, 700, { first: 161, last: 166 }],
  ['beyond the end: the last row at least', 40000, 700, { first: 166, last: 166 }],
])('draws %s', (_what, scrollTop, height, rows) => {
  expect(drawnRows(thousand, scrollTop, height)).toEqual(rows);
});

it('draws nothing without rows', () => {
  expect(drawnRows(gridLayout(1200, 160, 0), 0, 700)).toBeNull();
});

it('keeps the first entry in view when the columns change, within the new height', () => {
  // Row 10 of six columns starts with entry 60; with eleven columns that is row 5.
  const narrow = gridLayout(1200, 96, 1000);
  expect(anchoredScroll(thousand, narrow, rowTop(thousand, 10) + 5, 700)).toBe(5 * narrow.rowHeight);
  // Near the end the offset stops where the last row is at the bottom.
  const wide = gridLayout(1200, 256, 1000);
  expect(anchoredScroll(wide, narrow, wide.totalHeight - 700, 700)).toBe(narrow.totalHeight - 700);
});

it.each([
  ['in view: no move', 20, 12, null],
  ['above the view: its row at the top', 20, 12 + 5 * 172, 12 + 3 * 172 - 12],
  ['below the view: its row at the bottom', 60, 0, 12 + 10 * 172 + 162 + 12 - 700],
])('reveals an entry %s', (_what, index, scrollTop, expected) => {
  expect(revealingScroll(thousand, index, scrollTop, 700)).toBe(expected);
});

it('centres an entry, but not past either end', () => {
  expect(centringScroll(thousand, 600, 700)).toBe(12 + 100 * 172 + 81 - 350);
  expect(centringScroll(thousand, 0, 700)).toBe(0);
  expect(centringScroll(thousand, 999, 700)).toBe(28738 - 700);
});

it('pages by the whole rows that fit, at least one', () => {
  expect(rowsPerPage(thousand, 700)).toBe(4);
  expect(rowsPerPage(thousand, 100)).toBe(1);
});
