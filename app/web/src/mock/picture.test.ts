import { expect, it } from 'vitest';
import { pyramidLevels } from './picture';

it.each([
  [1000, 700, [[1000, 700, 2, 2], [500, 350, 1, 1]]],
  [512, 512, [[512, 512, 1, 1]]],
  [513, 1, [[513, 1, 2, 1], [257, 1, 1, 1]]],
  [1, 1025, [[1, 1025, 1, 3], [1, 513, 1, 2], [1, 257, 1, 1]]],
  [NaN, 10, []],
  [10, 0, []],
  [1.5, 10, []],
  [Infinity, 10, []],
])('a %i×%i picture has the levels %j', (width, height, levels) => {
  expect(pyramidLevels(width, height).map((l) => [l.width, l.height, l.cols, l.rows])).toEqual(levels);
});
