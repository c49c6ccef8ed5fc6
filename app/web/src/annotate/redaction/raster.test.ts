import { describe, expect, it } from 'vitest';
import { eraseEllipse, eraseRect, newRaster, pixelate, type Raster } from './raster';

const rasterOf = (width: number, height: number, colour: (x: number, y: number) => number[]): Raster => {
  const r = newRaster(width, height);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) r.data.set(colour(x, y), (y * width + x) * 4);
  return r;
};
const at = (r: Raster, x: number, y: number) => Array.from(r.data.subarray((y * r.width + x) * 4, (y * r.width + x) * 4 + 4));

describe('pixelation', () => {
  it.each([
    // width, height, block → blocks across and down
    [12, 8, 4, 3, 2], [13, 8, 4, 4, 2], [3, 3, 4, 1, 1], [10, 1, 2.5, 4, 1],
  ])('cuts %d × %d into blocks of %d: %d × %d', (w, h, block, cols, rows) => {
    const out = pixelate(rasterOf(w, h, () => [1, 2, 3, 4]), block);
    expect([out.width, out.height]).toEqual([cols, rows]);
  });

  it('gives each block the mean of what it covers, channel by channel, alpha too', () => {
    const source = rasterOf(6, 4, (x, y) => [x * 10, y * 20, x < 4 ? 255 : 0, x < 4 ? 255 : 100]);
    const out = pixelate(source, 4);
    // Block (0, 0): x 0..3 → red mean 15, green mean over y 0..3 is 30. Block (1, 0): x 4..5, cut short.
    expect(at(out, 0, 0)).toEqual([15, 30, 255, 255]);
    expect(at(out, 1, 0)).toEqual([45, 30, 0, 100]);
  });
});

describe('erasing a rectangle', () => {
  it('fills from its three other sides when it touches the top edge', () => {
    // The region (2, 0, 4, 3) of a 8 × 5 raster: red on the left, blue on the right, green below.
    const source = rasterOf(8, 5, (x, y) => (y >= 3 ? [0, 255, 0, 255] : x < 2 ? [255, 0, 0, 255] : x >= 6 ? [0, 0, 255, 255] : [9, 9, 9, 255]));
    const out = eraseRect({ raster: source, x: 2, y: 0, width: 4, height: 3 });
    expect([out.width, out.height]).toEqual([4, 3]);
    // No trace of what was inside; the left column leans red, the right blue, the bottom row green.
    for (let y = 0; y < 3; y++) for (let x = 0; x < 4; x++) expect(at(out, x, y)).not.toContain(9);
    expect(at(out, 0, 1)[0]).toBeGreaterThan(at(out, 0, 1)[2]);
    expect(at(out, 3, 1)[2]).toBeGreaterThan(at(out, 3, 1)[0]);
    expect(at(out, 1, 2)[1]).toBeGreaterThan(at(out, 1, 0)[1]);
    expect(out.data.every((v, i) => i % 4 !== 3 || v === 255)).toBe(true);
  });

  it('takes a corner no side reaches from the ends of the sides there are', () => {
    // The region (0, 0, 3, 3) in the picture's corner: blue on its right, red below, never grey.
    const source = rasterOf(6, 6, (x, y) => (x === 3 && y < 3 ? [0, 0, 255, 255] : y === 3 && x < 3 ? [255, 0, 0, 255] : [0, 0, 0, 255]));
    const out = eraseRect({ raster: source, x: 0, y: 0, width: 3, height: 3 });
    for (let y = 0; y < 3; y++) for (let x = 0; x < 3; x++) expect(at(out, x, y)[1], `green at ${x}, ${y}`).toBe(0);
    expect(at(out, 0, 0)[0]).toBeGreaterThan(60);
    expect(at(out, 0, 0)[2]).toBeGreaterThan(60);
  });

  it('fills a flat surround with its own colour exactly', () => {
    const source = rasterOf(10, 10, (x, y) => (x >= 3 && x < 7 && y >= 2 && y < 8 ? [0, 0, 0, 255] : [40, 80, 120, 255]));
    const out = eraseRect({ raster: source, x: 3, y: 2, width: 4, height: 6 });
    for (let y = 0; y < 6; y++) for (let x = 0; x < 4; x++) expect(at(out, x, y)).toEqual([40, 80, 120, 255]);
  });

  it('fills mid grey when it covers the whole picture, a rectangle or an ellipse', () => {
    const source = rasterOf(5, 4, () => [250, 0, 0, 255]);
    for (const out of [eraseRect({ raster: source, x: 0, y: 0, width: 5, height: 4 }), eraseEllipse({ raster: source, x: 0, y: 0, width: 5, height: 4 })]) {
      expect(at(out, 2, 2)).toEqual([128, 128, 128, 255]);
    }
  });
});

it('erases an ellipse from the ring around it and leaves its corners clear', () => {
  const source = rasterOf(12, 12, (x, y) => (Math.hypot(x + 0.5 - 6, y + 0.5 - 6) <= 4 ? [0, 0, 0, 255] : [200, 100, 50, 255]));
  const out = eraseEllipse({ raster: source, x: 2, y: 2, width: 8, height: 8 });
  expect(at(out, 4, 4)).toEqual([200, 100, 50, 255]);
  expect(at(out, 0, 0)).toEqual([0, 0, 0, 0]);
});

it('gives an erased ellipse\'s centre the mean of its ring', () => {
  // Red left of the middle, blue right of it; the centre of a 9 × 9 ellipse lies half way.
  const source = rasterOf(13, 13, (x) => (x < 6 ? [240, 0, 0, 255] : x > 6 ? [0, 0, 240, 255] : [120, 0, 120, 255]));
  const centre = at(eraseEllipse({ raster: source, x: 2, y: 2, width: 9, height: 9 }), 4, 4);
  expect(Math.abs(centre[0] - centre[2])).toBeLessThanOrEqual(8);
  expect(centre[0]).toBeGreaterThan(100);
  expect(centre[2]).toBeGreaterThan(100);
});
