import { expect, it } from 'vitest';
import { centringScroll, drawnRange, firstDrawRange } from './filmstripRange';

it.each([
  // scrollLeft, width, count, first, last
  [0, 500, 100, 0, 9],
  [1020, 500, 100, 6, 19],
  [1019, 500, 100, 5, 19],
  [0, 500, 3, 0, 2],
  [9_000, 800, 100, 84, 99],
  [0, 0, 0, 0, -1],
])('at scroll %i in %i px of %i cells draws %i to %i', (scrollLeft, width, count, first, last) => {
  expect(drawnRange(scrollLeft, width, count)).toEqual({ first, last });
});

it.each([
  [100, { first: 0, last: 20 }],
  [5, { first: 0, last: 4 }],
])('draws the first twenty of %i cells before it is measured', (count, range) => {
  expect(firstDrawRange(count)).toEqual(range);
});

it.each([
  // index, scrollLeft, width, target
  ['a cell in view stays', 3, 0, 600, null],
  ['a cell just fitting at the right edge stays', 4, 0, 504, null],
  ['a cell cut at the right edge is centred', 4, 0, 503, 4 * 102 - 503 / 2 + 48],
  ['a cell past the right is centred', 50, 0, 600, 50 * 102 - 300 + 48],
  ['a cell cut at the left edge is centred', 2, 205, 600, 2 * 102 - 300 + 48],
])('%s', (_what, index, scrollLeft, width, target) => {
  expect(centringScroll(index, scrollLeft, width)).toBe(target);
});
