import { describe, expect, it } from 'vitest';
import { colorOfHex, colorOfHsv, hexOf, hsvOfColor, isDarkInk, isLightInk, parseHex, startHsv, stepHsv, START_HSV } from './colourModel';

describe('hex field', () => {
  it.each([
    ['#FF8800', '#ff8800'], ['ff8800', '#ff8800'], ['#f80', '#ff8800'], ['abc', '#aabbcc'], [' #0a0B0c ', '#0a0b0c'],
    ['#ff88', null], ['#ff880', null], ['#gg0000', null], ['', null], ['##fff', null], ['#ff8800ff', null],
  ])('%j reads as %j', (text, hex) => {
    expect(parseHex(text)).toBe(hex);
  });
});

describe('hue, saturation and brightness', () => {
  it.each(['#ff0000', '#00ff00', '#0000ff', '#f0326e', '#0a84ff', '#ffcc00', '#af52de', '#1c1c1e', '#123456', '#fedcba'])(
    '%s survives a round trip', (hex) => {
      expect(hexOf(colorOfHsv(hsvOfColor(colorOfHex(hex), 0)))).toBe(hex);
    });

  it.each([
    ['#ff0000', { h: 0, s: 1, v: 1 }],
    ['#00ff00', { h: 120, s: 1, v: 1 }],
    ['#0000ff', { h: 240, s: 1, v: 1 }],
    ['#ff00ff', { h: 300, s: 1, v: 1 }],
    ['#808080', { h: 77, s: 0, v: 128 / 255 }],
    ['#000000', { h: 77, s: 0, v: 0 }],
  ])('%s is %j (a grey keeps the hue it had)', (hex, hsv) => {
    expect(hsvOfColor(colorOfHex(hex), 77)).toEqual(hsv);
  });

  it('opens at 210°, 75 %, 90 % without a colour or with a transparent one', () => {
    expect(startHsv(null)).toEqual(START_HSV);
    expect(startHsv({ r: 255, g: 0, b: 0, a: 0 })).toEqual({ h: 210, s: 0.75, v: 0.9 });
    expect(startHsv({ r: 255, g: 255, b: 255, a: 255 }, 42)).toEqual({ h: 42, s: 0, v: 1 });
  });

  it.each([
    ['square', 'ArrowRight', false, { h: 100, s: 0.51, v: 0.5 }],
    ['square', 'ArrowUp', true, { h: 100, s: 0.5, v: 0.6 }],
    ['square', 'ArrowLeft', true, { h: 100, s: 0.4, v: 0.5 }],
    ['square', 'ArrowDown', false, { h: 100, s: 0.5, v: 0.49 }],
    ['hue', 'ArrowRight', false, { h: 101, s: 0.5, v: 0.5 }],
    ['hue', 'ArrowDown', true, { h: 90, s: 0.5, v: 0.5 }],
    ['hue', 'Home', false, { h: 0, s: 0.5, v: 0.5 }],
    ['hue', 'End', false, { h: 359, s: 0.5, v: 0.5 }],
    ['square', 'Home', false, null],
    ['hue', 'a', false, null],
  ] as const)('%s %s (Shift %s) gives %j', (target, key, shift, next) => {
    const got = stepHsv({ h: 100, s: 0.5, v: 0.5 }, target, key, shift);
    if (next === null) expect(got).toBeNull();
    else expect(got).toEqual({ h: next.h, s: expect.closeTo(next.s, 9), v: expect.closeTo(next.v, 9) });
  });

  it('keeps the square and the hue in range', () => {
    expect(stepHsv({ h: 355, s: 1, v: 0 }, 'square', 'ArrowRight', true)).toEqual({ h: 355, s: 1, v: 0 });
    expect(stepHsv({ h: 355, s: 1, v: 0 }, 'square', 'ArrowDown', true)).toEqual({ h: 355, s: 1, v: 0 });
    expect(stepHsv({ h: 355, s: 1, v: 0 }, 'hue', 'ArrowUp', true)).toEqual({ h: 359.9, s: 1, v: 0 });
    expect(stepHsv({ h: 5, s: 1, v: 0 }, 'hue', 'ArrowLeft', true)).toEqual({ h: 0, s: 1, v: 0 });
  });
});

it.each([
  [{ r: 28, g: 28, b: 30, a: 255 }, true],
  [{ r: 10, g: 132, b: 255, a: 255 }, false],
  [{ r: 232, g: 48, b: 48, a: 255 }, false],
  [{ r: 0, g: 0, b: 0, a: 0 }, false],
  // Luma 0.2972 and 0.3025 on either side of the line.
  [{ r: 0, g: 106, b: 0, a: 255 }, true],
  [{ r: 0, g: 108, b: 0, a: 255 }, false],
])('%j is dark ink: %s', (c, dark) => {
  expect(isDarkInk(c)).toBe(dark);
});

it.each([
  [{ r: 255, g: 255, b: 255, a: 255 }, true],
  [{ r: 255, g: 204, b: 0, a: 255 }, true],
  [{ r: 10, g: 132, b: 255, a: 255 }, false],
  [{ r: 255, g: 255, b: 255, a: 0 }, false],
  // Luma 0.6980 and 0.7020 on either side of the line.
  [{ r: 178, g: 178, b: 178, a: 255 }, false],
  [{ r: 179, g: 179, b: 179, a: 255 }, true],
])('%j is light ink: %s', (c, light) => {
  expect(isLightInk(c)).toBe(light);
});
