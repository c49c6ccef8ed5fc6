import { describe, expect, it } from 'vitest';
import { emojiText, looksColoured } from './emoji';

describe('emoji', () => {
  it.each([
    ['1f600', '😀'],
    ['1F44B', '👋'],
    ['1f468-200d-1f469', '👨\u200d👩'],
    ['', null],
    ['zz', null],
    ['110000', null],
  ])('identifier %j is %j', (glyph, text) => {
    expect(emojiText(glyph)).toBe(text);
  });

  // Pixels in RGBA; only every fourth pixel is sampled.
  const picture = (samples: Array<[number, number, number, number]>) => {
    const rgba = new Uint8ClampedArray(samples.length * 16);
    samples.forEach((pixel, index) => rgba.set(pixel, index * 16));
    return rgba;
  };

  it.each([
    ['blank', picture(Array(100).fill([0, 0, 0, 0])), false],
    ['monochrome', picture(Array(100).fill([20, 20, 20, 255])), false],
    ['too few opaque samples', picture(Array(19).fill([255, 200, 0, 255])), false],
    ['colour', picture(Array(100).fill([255, 200, 0, 255])), true],
    ['5 % coloured', picture([...Array(95).fill([0, 0, 0, 255]), ...Array(5).fill([255, 0, 0, 255])]), true],
    ['under 5 % coloured', picture([...Array(96).fill([0, 0, 0, 255]), ...Array(4).fill([255, 0, 0, 255])]), false],
  ])('%s', (_name, rgba, coloured) => {
    expect(looksColoured(rgba)).toBe(coloured);
  });
});
