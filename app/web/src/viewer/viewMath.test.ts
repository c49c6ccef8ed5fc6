import { describe, expect, it } from 'vitest';
import {
  clampView, fitScale, fitView, fromPortable, panBy, portableView, revealView, scaleLimits, toPicture, toScreen,
  zoomAbout, zoomPercent, type Area, type View,
} from './viewMath';

const area = (width: number, height: number, x = 0, y = 0): Area => ({ x, y, width, height });
const viewport = { width: 800, height: 600 };

describe('fit', () => {
  it.each([
    ['a picture larger than the viewport shrinks to its tighter side', area(4000, 1500), 0.2],
    ['a tall picture fits its height', area(1000, 3000), 0.2],
    ['a small picture is never enlarged', area(200, 100), 1],
    ['a picture of exactly the viewport size shows at 1', area(800, 600), 1],
    ['an empty area reads 1', area(0, 100), 1],
    ['a negative area reads 1', area(-5, 100), 1],
  ])('%s', (_, a, expected) => {
    expect(fitScale(a, viewport)).toBeCloseTo(expected, 12);
  });

  it('centres the area, offset included', () => {
    expect(fitView(area(400, 200, 100, -50), viewport)).toEqual({ scale: 1, cx: 300, cy: 50 });
  });
});

describe('limits', () => {
  it.each([
    // [dpr, min, max]: out at half the fit, in at 3200 % of device pixels.
    [1, 0.1, 32],
    [2, 0.1, 16],
  ])('at dpr %d the scale lies in [%d, %d]', (dpr, min, max) => {
    expect(scaleLimits(area(4000, 3000), viewport, dpr)).toEqual({ min, max });
    const a = area(4000, 3000);
    expect(clampView({ scale: 1e-6, cx: 2000, cy: 1500 }, a, viewport, dpr).scale).toBe(min);
    expect(clampView({ scale: 1e6, cx: 2000, cy: 1500 }, a, viewport, dpr).scale).toBe(max);
  });

  it('pins a picture smaller than the viewport to its middle on each axis', () => {
    const small = area(200, 100, 10, 20);
    expect(clampView({ scale: 1, cx: 5000, cy: -300 }, small, viewport, 1)).toEqual({ scale: 1, cx: 110, cy: 70 });
  });

  it('keeps the edges of a larger picture outside the viewport, one axis at a time', () => {
    // At scale 1 the viewport shows 800 x 600 picture pixels: half 400 and 300.
    const wide = area(3000, 400);
    expect(clampView({ scale: 1, cx: 10, cy: 0 }, wide, viewport, 1)).toEqual({ scale: 1, cx: 400, cy: 200 });
    expect(clampView({ scale: 1, cx: 2900, cy: 0 }, wide, viewport, 1)).toEqual({ scale: 1, cx: 2600, cy: 200 });
    expect(clampView({ scale: 1, cx: 1234, cy: 0 }, wide, viewport, 1).cx).toBe(1234);
  });
});

describe('mapping', () => {
  const view: View = { scale: 2.5, cx: 1000, cy: 700 };

  it('puts the centre at the middle of the viewport and scales distances', () => {
    expect(toScreen(view, viewport, { x: 1000, y: 700 })).toEqual({ x: 400, y: 300 });
    expect(toScreen(view, viewport, { x: 1010, y: 690 })).toEqual({ x: 425, y: 275 });
  });

  it.each([[0, 0], [799, 599], [123.5, 456.25]])('returns to the screen point (%d, %d)', (x, y) => {
    const back = toScreen(view, viewport, toPicture(view, viewport, { x, y }));
    expect(back.x).toBeCloseTo(x, 9);
    expect(back.y).toBeCloseTo(y, 9);
  });

  it.each([[0, 0], [650, 120], [400, 300]])('zooming about (%d, %d) keeps the picture point under it', (x, y) => {
    const before = toPicture(view, viewport, { x, y });
    const zoomed = zoomAbout(view, viewport, 7, { x, y });
    expect(zoomed.scale).toBe(7);
    const after = toPicture(zoomed, viewport, { x, y });
    expect(after.x).toBeCloseTo(before.x, 9);
    expect(after.y).toBeCloseTo(before.y, 9);
  });

  it('panning moves the content with the pointer', () => {
    const moved = panBy(view, 50, -25);
    expect(toScreen(moved, viewport, { x: 1000, y: 700 })).toEqual({ x: 450, y: 275 });
  });
});

describe('reveal', () => {
  const view: View = { scale: 1, cx: 400, cy: 300 };

  it('leaves a rectangle well inside the viewport alone', () => {
    expect(revealView(view, viewport, area(48, 48, 48, 48))).toBeNull();
    expect(revealView(view, viewport, area(704, 504, 48, 48))).toBeNull();
  });

  it('centres a rectangle that comes within 48 px of an edge, keeping the scale', () => {
    expect(revealView(view, viewport, area(10, 10, 47, 100))).toEqual({ scale: 1, cx: 52, cy: 105 });
    expect(revealView(view, viewport, area(10, 10, 2000, 2000))).toEqual({ scale: 1, cx: 2005, cy: 2005 });
  });
});

describe('portable view', () => {
  const a = area(4000, 3000, 100, 200);

  it('describes a view by its zoom over the fit and the fractions of its centre', () => {
    expect(portableView({ scale: 0.4, cx: 1100, cy: 1700 }, a, viewport)).toEqual({ zoom: 2, fx: 0.25, fy: 0.5 });
  });

  it('round-trips between viewers of different sizes', () => {
    const other = { width: 300, height: 900 };
    const source = { scale: 0.6, cx: 3000, cy: 800 };
    const copied = fromPortable(portableView(source, a, viewport), a, other);
    const back = fromPortable(portableView(copied, a, other), a, viewport);
    expect(back.scale).toBeCloseTo(source.scale, 12);
    expect(back.cx).toBeCloseTo(source.cx, 9);
    expect(back.cy).toBeCloseTo(source.cy, 9);
  });

  it.each([
    ['the neutral record fits', { zoom: 1 + 5e-7, fx: 0.5, fy: 0.5 - 5e-7 }, { scale: 0.2, cx: 2100, cy: 1700 }],
    ['fractions are clamped and a non-finite one reads 0.5', { zoom: 2, fx: 7, fy: NaN }, { scale: 0.4, cx: 4100, cy: 1700 }],
    ['a zoom not above 0 reads 1', { zoom: 0, fx: 0, fy: 1 }, { scale: 0.2, cx: 100, cy: 3200 }],
    ['an infinite zoom reads 1', { zoom: Infinity, fx: -1, fy: 0.25 }, { scale: 0.2, cx: 100, cy: 950 }],
  ])('%s', (_, portable, expected) => {
    const view = fromPortable(portable, a, viewport);
    expect(view.scale).toBeCloseTo(expected.scale, 12);
    expect(view.cx).toBeCloseTo(expected.cx, 9);
    expect(view.cy).toBeCloseTo(expected.cy, 9);
  });

  it('reads 0.5 for an area without width or height', () => {
    expect(portableView({ scale: 1, cx: 3, cy: 4 }, area(0, 0), viewport)).toEqual({ zoom: 1, fx: 0.5, fy: 0.5 });
  });
});

it.each([[1, 1, 100], [0.5, 2, 100], [1 / 3, 1, 33], [0.12345, 2, 25]])('scale %d at dpr %d shows %d %%', (s, d, p) => {
  expect(zoomPercent(s, d)).toBe(p);
});
