import { describe, expect, it } from 'vitest';
import { DEFAULT_STYLE, parseToolStyle } from './style';

const red = { r: 232, g: 48, b: 48, a: 255 };

describe('stored tool style', () => {
  it.each([
    ['nothing stored', null, DEFAULT_STYLE],
    ['not JSON', '{color', DEFAULT_STYLE],
    ['not an object', '7', DEFAULT_STYLE],
    ['a colour with a text channel', JSON.stringify({ color: { r: '1', g: 0, b: 0, a: 255 }, size: 'm' }), DEFAULT_STYLE],
    ['an unknown size', JSON.stringify({ color: red, size: 'huge' }), DEFAULT_STYLE],
    ['a bad outline', JSON.stringify({ color: red, outline: 'white', size: 'm' }), DEFAULT_STYLE],
    ['a valid part merged over the default', JSON.stringify({ color: red, size: 's', shape: 'ellipse', pen: 'marker' }),
      { ...DEFAULT_STYLE, color: red, size: 's', shape: 'ellipse' }],
  ])('%s', (_, text, expected) => {
    expect(parseToolStyle(text)).toEqual(expected);
  });
});
