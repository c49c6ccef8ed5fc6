import { describe, expect, it } from 'vitest';
import { guidesFor, guideTargets, movingBox, snapMove, snapResize, snapScale, type GuideTarget } from './guides';
import { estimateMeasure, type Annotation } from './types';

const black = { r: 0, g: 0, b: 0, a: 255 };
const rect = (id: string, x: number, y: number, w: number, h: number, rotation = 0): Annotation =>
  ({ kind: 'rect', id, bounds: { x, y, width: w, height: h }, fill: black, ...(rotation ? { rotation } : {}) });
const picture = { x: 0, y: 0, width: 400, height: 300 };

describe('guide targets', () => {
  const list = [rect('a', 10, 10, 50, 50), rect('b', 100, 100, 40, 20), rect('c', 200, 0, 10, 10, 30),
    { kind: 'arrow', id: 'd', start: { x: 0, y: 0 }, end: { x: 5, y: 5 }, stroke: { color: black, width: 2 } } as Annotation];
  it('offers the unturned boxes of the guided kinds and the picture\'s centre lines', () => {
    expect(guideTargets(list, new Set(['a']), picture, estimateMeasure)).toEqual([
      { box: { x: 100, y: 100, width: 40, height: 20 } },
      { box: { x: 200, y: 0, width: 0, height: 300 }, only: 'x' },
      { box: { x: 0, y: 150, width: 400, height: 0 }, only: 'y' },
    ]);
  });
  it('offers only the centre lines to a selection with a turned member', () => {
    expect(guideTargets(list, new Set(['a', 'c']), picture, estimateMeasure)).toHaveLength(2);
    expect(movingBox([list[0], list[2]], estimateMeasure).x).toBeLessThan(200);
  });
});

const targets: GuideTarget[] = [
  { box: { x: 100, y: 100, width: 40, height: 20 } },
  { box: { x: 200, y: 0, width: 0, height: 300 }, only: 'x' },
];

it.each([
  // A 20 × 20 box at (0, 0) dragged by (dx, dy), threshold 6.
  ['its left side onto a left side', 97, 0, { dx: 100, dy: 0 }],
  ['its middle onto the centre line', 186, 0, { dx: 190, dy: 0 }],
  ['its right side onto a right side, the nearest of two', 124, 0, { dx: 120, dy: 0 }],
  ['nothing within reach', 60, 40, { dx: 60, dy: 40 }],
  ['its bottom onto a middle line', 0, 92, { dx: 0, dy: 90 }],
  ['not across the vertical centre line, which offers only x', 60, 146, { dx: 60, dy: 146 }],
])('a move snaps %s', (_, dx, dy, expected) => {
  expect(snapMove({ x: 0, y: 0, width: 20, height: 20 }, dx, dy, targets, 6)).toEqual(expected);
});

it('snaps a resized side only on the axes its handle moves', () => {
  expect(snapResize('e', { x: 197, y: 103 }, targets, 6)).toEqual({ x: 200, y: 103 });
  expect(snapResize('s', { x: 197, y: 103 }, targets, 6)).toEqual({ x: 197, y: 100 });
  expect(snapResize('se', { x: 197, y: 103 }, targets, 6)).toEqual({ x: 200, y: 100 });
});

it('proposes the factor that puts a scaled side on a line, within the limits', () => {
  // A box from the pivot (0, 0) to (50, 10): scaled by 3.9 its right side lies at 195, near 200.
  expect(snapScale({ x: 0, y: 0, width: 50, height: 10 }, { x: 0, y: 0 }, 3.9, targets, 6)).toBeCloseTo(4, 9);
  expect(snapScale({ x: 0, y: 0, width: 50, height: 10 }, { x: 0, y: 0 }, 3.5, targets, 6)).toBe(3.5);
  // A line near the pivot reached by the side across it would need a negative factor: the other side wins.
  const nearPivot: GuideTarget[] = [{ box: { x: -1.5, y: 0, width: 0, height: 0 }, only: 'x' }];
  expect(snapScale({ x: -50, y: 0, width: 60, height: 0 }, { x: 0, y: 0 }, 0.1, nearPivot, 6)).toBeCloseTo(0.03, 9);
  // Putting the side on the line would take more than 50 times.
  expect(snapScale({ x: 0, y: 0, width: 3, height: 1 }, { x: 0, y: 0 }, 66, targets, 6)).toBe(66);
});

it('shows one guide per line met, spanning the box and the targets that have it', () => {
  expect(guidesFor({ x: 100, y: 200, width: 30, height: 10 }, targets)).toEqual([{ axis: 'x', at: 100, from: 100, to: 210 }]);
  expect(guidesFor({ x: 190, y: 0, width: 20, height: 10 }, targets)).toEqual([{ axis: 'x', at: 200, from: 0, to: 300 }]);
  expect(guidesFor({ x: 100, y: 200, width: 30, height: 10 }, targets, { x: [2], y: [] })).toEqual([]);
});
