import { expect, it } from 'vitest';
import { barPlacement } from './barPlacement';

const bar = { width: 300, height: 40 };
const viewport = { width: 1000, height: 600 };

it.each([
  ['below, centred on the selection', { x: 400, y: 100, width: 200, height: 100 }, { x: 350, y: 208 }],
  ['below, kept 8 px inside the viewport', { x: 0, y: 100, width: 100, height: 100 }, { x: 8, y: 208 }],
  ['above when there is no room below', { x: 400, y: 450, width: 200, height: 120 }, { x: 350, y: 402 }],
  ['at the top centre when neither fits and the top is clear', { x: 0, y: 50, width: 200, height: 530 }, { x: 350, y: 10 }],
  ['to the left when the top, above, below and the bottom would hide it', { x: 400, y: 50, width: 200, height: 530 }, { x: 88, y: 295 }],
  ['beside it when it covers the middle from top to bottom', { x: 200, y: 0, width: 200, height: 600 }, { x: 412, y: 280 }],
  ['where it hides least when it covers everything', { x: 0, y: 0, width: 1000, height: 600 }, { x: 350, y: 10 }],
])('goes %s', (_, selection, place) => {
  expect(barPlacement(selection, bar, viewport)).toEqual(place);
});
