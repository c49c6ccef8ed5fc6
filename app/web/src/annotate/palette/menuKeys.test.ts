import { expect, it } from 'vitest';
import { nextFocus } from './menuKeys';

it.each([
  [0, 5, 'ArrowRight', 1, 1], [4, 5, 'ArrowRight', 1, 0], [0, 5, 'ArrowLeft', 1, 4], [2, 5, 'ArrowDown', 1, 3],
  [0, 5, 'ArrowUp', 1, 4], [1, 12, 'ArrowDown', 6, 7], [8, 12, 'ArrowDown', 6, 2], [2, 12, 'ArrowUp', 6, 8],
  [3, 5, 'Home', 1, 0], [1, 5, 'End', 1, 4], [1, 5, 'Enter', 1, null], [0, 0, 'ArrowDown', 1, null],
])('from %i of %i, %s in %i columns goes to %j', (index, count, key, columns, next) => {
  expect(nextFocus(index, count, key, columns)).toBe(next);
});
