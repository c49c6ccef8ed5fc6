import { expect, it } from 'vitest';
import { paperBands } from './paper';

const picture = { width: 100, height: 50 };

it('lays bands above, below and beside the picture rows of a grown canvas', () => {
  expect(paperBands({ x: -10, y: -20, width: 130, height: 90 }, picture)).toEqual([
    { x: -10, y: -20, width: 130, height: 20 },
    { x: -10, y: 50, width: 130, height: 20 },
    { x: -10, y: 0, width: 10, height: 50 },
    { x: 100, y: 0, width: 20, height: 50 },
  ]);
});

it('has nothing to draw for an extent inside the picture', () => {
  expect(paperBands({ x: 0, y: 0, width: 100, height: 50 }, picture)).toEqual([]);
});

it('draws only the side a canvas grew on', () => {
  expect(paperBands({ x: 0, y: 0, width: 160, height: 50 }, picture)).toEqual([{ x: 100, y: 0, width: 60, height: 50 }]);
});
