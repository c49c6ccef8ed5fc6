import { expect, it } from 'vitest';
import { hexColour, loupePosition } from './loupe';

const viewport = { width: 400, height: 300 };

it.each([
  ['below and right of the pointer', { x: 100, y: 100 }, { x: 120, y: 120 }],
  ['left of it near the right edge', { x: 265, y: 100 }, { x: 133, y: 120 }],
  ['right of it up to 4 px from the edge', { x: 264, y: 100 }, { x: 284, y: 120 }],
  ['above it near the bottom', { x: 100, y: 243 }, { x: 120, y: 189 }],
  ['up and left in the bottom right corner', { x: 390, y: 290 }, { x: 258, y: 236 }],
  ['never closer than 4 px to the top left', { x: 50, y: 20 }, { x: 70, y: 40 }],
])('goes %s', (_, pointer, expected) => {
  expect(loupePosition(pointer, viewport)).toEqual(expected);
});

it('keeps 4 px from the top left in a viewport too small for it', () => {
  expect(loupePosition({ x: 30, y: 20 }, { width: 100, height: 50 })).toEqual({ x: 4, y: 4 });
});

it('writes colours as # and six lower-case digits', () => {
  expect(hexColour({ r: 10, g: 171, b: 255 })).toBe('#0aabff');
});
