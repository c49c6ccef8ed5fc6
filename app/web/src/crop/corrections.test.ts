import { describe, expect, it } from 'vitest';
import { projectiveMap } from '../annotate/geometry/editMap';
import { rotateAbout } from '../annotate/geometry/vec';
import { correctionPlan, cropOfFractions, degreesText, dialValue, perspectiveQuad, tiltFit, warpMatrix } from './corrections';

const picture = { width: 1000, height: 500 };
const apply = (m: number[], p: { x: number; y: number }) => {
  const w = m[6] * p.x + m[7] * p.y + m[8];
  return { x: (m[0] * p.x + m[1] * p.y + m[2]) / w, y: (m[3] * p.x + m[4] * p.y + m[5]) / w };
};

describe('the dial\'s values', () => {
  it.each([
    [3.04, 3], [-3.06, -3.1], [0.34, 0], [-0.34, 0], [0.39, 0.4], [45.04, 45], [-80, -45], [Number.NaN, 0],
  ])('%s reads %s', (given, value) => {
    expect(dialValue(given)).toBe(value);
  });

  it('reads with a plus before positive values and at most one decimal', () => {
    expect([degreesText(3), degreesText(-2.5), degreesText(0), degreesText(12.34)]).toEqual(['+3°', '-2.5°', '0°', '+12.3°']);
  });
});

describe('the tilt\'s fitting rectangle', () => {
  it('is the centred rectangle that a 10° turn of 1000 × 500 still fills', () => {
    expect(tiltFit(picture, 10)).toEqual({ x: 125, y: 62.5, width: 750, height: 375 });
    expect(tiltFit(picture, -10)).toEqual(tiltFit(picture, 10));
  });

  it('is the whole picture without a tilt', () => {
    expect(tiltFit(picture, 0)).toEqual({ x: 0, y: 0, width: 1000, height: 500 });
  });
});

describe('the perspective quad', () => {
  it.each([
    ['+45 vertical moves the top corners in by 20 % of the width each', 45, 0,
      [{ x: 200, y: 0 }, { x: 800, y: 0 }, { x: 1000, y: 500 }, { x: 0, y: 500 }]],
    ['−45 vertical moves the bottom corners', -45, 0, [{ x: 0, y: 0 }, { x: 1000, y: 0 }, { x: 800, y: 500 }, { x: 200, y: 500 }]],
    ['+22.5 horizontal moves the right corners in by 10 % of the height each', 0, 22.5,
      [{ x: 0, y: 0 }, { x: 1000, y: 50 }, { x: 1000, y: 450 }, { x: 0, y: 500 }]],
    ['−45 horizontal moves the left corners', 0, -45, [{ x: 0, y: 100 }, { x: 1000, y: 0 }, { x: 1000, y: 500 }, { x: 0, y: 400 }]],
  ])('%s', (_, vertical, horizontal, quad) => {
    expect(perspectiveQuad(picture, vertical, horizontal)).toEqual(quad);
  });

  it('is none without a perspective', () => {
    expect(perspectiveQuad(picture, 0, 0)).toBeNull();
  });
});

describe('the preview matrix', () => {
  it('is none without corrections', () => {
    expect(warpMatrix(picture, { tilt: 0, vertical: 0, horizontal: 0 })).toBeNull();
  });

  it('stretches the quad to the picture, then turns it by the tilt about the centre', () => {
    const corrections = { tilt: 7, vertical: 30, horizontal: -12 };
    const m = warpMatrix(picture, corrections)!;
    const quad = perspectiveQuad(picture, 30, -12)!;
    const stretch = projectiveMap(quad, [{ x: 0, y: 0 }, { x: 1000, y: 0 }, { x: 1000, y: 500 }, { x: 0, y: 500 }])!;
    for (const p of [{ x: 300, y: 40 }, { x: 900, y: 470 }, ...quad]) {
      const expected = rotateAbout(stretch(p), { x: 500, y: 250 }, 7);
      const got = apply(m, p);
      expect(got.x).toBeCloseTo(expected.x, 6);
      expect(got.y).toBeCloseTo(expected.y, 6);
    }
  });
});

describe('the correction plan', () => {
  it('sends the perspective, then the turn with crop fill, and keeps the draft as fractions of what the turn keeps', () => {
    const plan = correctionPlan(picture, { x: 0, y: 0, width: 1000, height: 500 }, { tilt: 10, vertical: 45, horizontal: 0 });
    expect(plan.ops).toEqual([
      { op: 'perspective', quad: [{ x: 200, y: 0 }, { x: 800, y: 0 }, { x: 1000, y: 500 }, { x: 0, y: 500 }] },
      { op: 'rotateAngle', degrees: 10, fill: 'crop' },
    ]);
    expect(plan.fractions).toEqual({ x: 0, y: 0, width: 1, height: 1 });
  });

  it('clips the draft to the turn\'s fitting rectangle', () => {
    const plan = correctionPlan(picture, { x: 0, y: 250, width: 500, height: 250 }, { tilt: -10, vertical: 0, horizontal: 0 });
    expect(plan.ops).toEqual([{ op: 'rotateAngle', degrees: -10, fill: 'crop' }]);
    // The fitting rectangle is 750 × 375 at (125, 62.5): the draft keeps its lower left quarter.
    expect(plan.fractions).toEqual({ x: 0, y: 187.5 / 375, width: 375 / 750, height: 187.5 / 375 });
  });

  it('gives no crop for fractions that keep the whole picture within half a pixel', () => {
    expect(cropOfFractions({ x: 0.0004, y: 0, width: 0.9995, height: 1 }, picture)).toBeNull();
    expect(cropOfFractions({ x: 0.25, y: 0.5, width: 0.5, height: 0.5 }, { width: 800, height: 400 })).toEqual({ x: 200, y: 200, width: 400, height: 200 });
  });
});
