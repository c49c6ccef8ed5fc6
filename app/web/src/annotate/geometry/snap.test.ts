import { expect, it } from 'vitest';
import { snapAngle, snapRatio } from './snap';

const at = (degrees: number, length: number) => ({ x: length * Math.cos((degrees * Math.PI) / 180), y: length * Math.sin((degrees * Math.PI) / 180) });

it.each([[40, 45], [100, 90], [14, 0], [16, 30], [352, 0], [-100, 270], [200, 210]])('a line drawn at %d° snaps to %d°', (drawn, snapped) => {
  const p = snapAngle({ x: 10, y: 10 }, { x: 10 + at(drawn, 100).x, y: 10 + at(drawn, 100).y });
  const angle = ((Math.atan2(p.y - 10, p.x - 10) * 180) / Math.PI + 360) % 360;
  expect(angle).toBeCloseTo(snapped % 360, 9);
  // The point is projected onto the snapped direction, not carried along at its full length.
  expect(Math.hypot(p.x - 10, p.y - 10)).toBeCloseTo(100 * Math.cos((((drawn - snapped) % 360) * Math.PI) / 180), 9);
});

it('snaps straight lines exactly and leaves a point on the anchor', () => {
  expect(snapAngle({ x: 0, y: 0 }, { x: 3, y: 100 })).toEqual({ x: 0, y: 100 });
  expect(snapAngle({ x: 5, y: 5 }, { x: 5, y: 5 })).toEqual({ x: 5, y: 5 });
});

it.each([
  ['300 × 170 to 16:9', { x: 300, y: 170 }, { x: 302 + 2 / 9, y: 170 }],
  ['-300 × 170 keeps its direction', { x: -300, y: 170 }, { x: -302 - 2 / 9, y: 170 }],
  ['100 × 98 to a square', { x: 100, y: 98 }, { x: 100, y: 100 }],
  ['100 × -140 to 3:4', { x: 100, y: -140 }, { x: 105, y: -140 }],
  // Nearer 3:2 by difference, nearer 16:9 by ratio.
  ['163.6 × 100 to 16:9', { x: 163.6, y: 100 }, { x: 1600 / 9, y: 100 }],
  ['500 × 100 to 2:1', { x: 500, y: 100 }, { x: 500, y: 250 }],
])('a box dragged %s', (_, p, expected) => {
  const snapped = snapRatio({ x: 0, y: 0 }, p);
  expect(snapped.x).toBeCloseTo(expected.x, 9);
  expect(snapped.y).toBeCloseTo(expected.y, 9);
});
