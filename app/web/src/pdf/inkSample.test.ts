import { describe, expect, it } from 'vitest';
import { inkAndPaper } from './inkSample';

// A picture of `width` × `height` filled with `fill`, with some pixels set.
function picture(width: number, height: number, fill: number[], set: [number, number, number[]][] = []) {
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < width * height; i++) rgba.set([...fill, 255], 4 * i);
  for (const [x, y, c] of set) rgba.set([...c, 255], 4 * (y * width + x));
  return rgba;
}

describe('ink and paper of a line', () => {
  it('takes the commonest edge colour, averaged, as paper and the farthest pixel as ink', () => {
    const rgba = picture(5, 4, [250, 248, 240], [[0, 0, [246, 250, 242]], [2, 1, [40, 40, 40]], [3, 2, [20, 30, 120]]]);
    expect(inkAndPaper(rgba, 5, 4)).toEqual({ paper: { r: 250, g: 248, b: 240, a: 255 }, ink: { r: 40, g: 40, b: 40, a: 255 } });
  });

  it('reads light text on a dark band', () => {
    const rgba = picture(4, 3, [10, 20, 60], [[1, 1, [255, 255, 255]]]);
    expect(inkAndPaper(rgba, 4, 3)).toEqual({ paper: { r: 10, g: 20, b: 60, a: 255 }, ink: { r: 255, g: 255, b: 255, a: 255 } });
  });

  it('falls back to black on white when there are no pixels', () => {
    expect(inkAndPaper(new Uint8ClampedArray(0), 0, 0)).toEqual({ paper: { r: 255, g: 255, b: 255, a: 255 }, ink: { r: 0, g: 0, b: 0, a: 255 } });
  });
});
