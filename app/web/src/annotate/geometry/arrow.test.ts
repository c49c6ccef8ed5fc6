import { describe, expect, it } from 'vitest';
import { arrowCurve, arrowOutline, arrowSamples } from './arrow';
import { annotationBounds } from './bounds';
import { readSharedCases } from './sharedCases';
import { estimateMeasure, type Point } from './types';

interface ArrowCase {
  case: string;
  start: Point;
  end: Point;
  via: Point | null;
  width: number;
  centreline: Array<[number, number]> | null;
  outline: Array<[number, number]> | null;
}

const near = (actual: Point[], expected: Array<[number, number]>) => {
  expect(actual).toHaveLength(expected.length);
  actual.forEach((p, i) => {
    expect(p.x, `point ${i}`).toBeCloseTo(expected[i][0], 7);
    expect(p.y, `point ${i}`).toBeCloseTo(expected[i][1], 7);
  });
};

describe('the outlines the core draws', () => {
  it.each(readSharedCases<ArrowCase>('arrows.json').map((c) => [c.case, c] as const))('%s', (_, c) => {
    const outline = arrowOutline(c.start, c.end, c.via, c.width);
    if (!c.outline || !c.centreline) return expect(outline).toBeNull();
    near(outline!, c.outline);
    near(arrowSamples(c.start, c.end, c.via), c.centreline);
  });
});

it('gives a straight arrow its proportions: round tail, shaft, barbs and a tip at the end', () => {
  const p = arrowOutline({ x: 0, y: 0 }, { x: 100, y: 0 }, null, 4)!;
  expect(p).toHaveLength(102);
  // Head length 14.4: tail half-width 0.6, shaft 2 at the notch (89.2), barbs 6.912 out at 85.6.
  const expected: Array<[number, [number, number]]> = [
    [0, [0, 0.6]], [32, [89.2, 2]], [40, [85.6, 6.912]], [48, [100, 0]], [56, [85.6, -6.912]], [96, [0, -0.6]], [99, [-0.6, 0]],
  ];
  for (const [i, [x, y]] of expected) {
    expect(p[i].x, `x of ${i}`).toBeCloseTo(x, 9);
    expect(p[i].y, `y of ${i}`).toBeCloseTo(y, 9);
  }
});

it('bends through the via point the way that meets it before the end', () => {
  for (const via of [{ x: 50, y: 40 }, { x: 50, y: -40 }]) {
    const samples = arrowSamples({ x: 0, y: 0 }, { x: 100, y: 0 }, via);
    expect(samples[16].x).toBeCloseTo(50, 9);
    expect(samples[16].y).toBeCloseTo(via.y, 9);
    expect(samples.every((q) => q.y * Math.sign(via.y) > -1e-9)).toBe(true);
  }
  // A via point on the line gives a quadratic through it at its middle, and an in-line tangent.
  const curve = arrowCurve({ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 30, y: 0 });
  expect(curve.at(0.5)).toEqual({ x: 30, y: 0 });
  expect(curve.tangent(0.5)).toEqual({ x: 1, y: 0 });
  expect(arrowCurve({ x: 3, y: 3 }, { x: 3, y: 3 }).tangent(0)).toEqual({ x: 1, y: 0 });
});

it('bounds an arrow by its outline, a plain line by its samples and half its width', () => {
  const black = { r: 0, g: 0, b: 0, a: 255 };
  const arrow = { kind: 'arrow' as const, id: 'a', start: { x: 0, y: 0 }, end: { x: 100, y: 0 }, stroke: { color: black, width: 4 } };
  const box = annotationBounds(arrow, estimateMeasure);
  expect(box.x).toBeCloseTo(-0.6, 9);
  expect(box.width).toBeCloseTo(100.6, 9);
  expect(box.y).toBeCloseTo(-6.912, 9);
  expect(annotationBounds({ ...arrow, head: false }, estimateMeasure)).toEqual({ x: -2, y: -2, width: 104, height: 4 });
  // Too short for an outline: the box of its points.
  expect(annotationBounds({ ...arrow, end: { x: 0.5, y: 0 } }, estimateMeasure)).toEqual({ x: 0, y: 0, width: 0.5, height: 0 });
});
