// The colour picker's model: hue, saturation and brightness against the "#rrggbb" texts the palettes,
// the hex field and the custom colours use.

import type { Color } from '../geometry/types';

export interface Hsv {
  h: number; // degrees, 0 to 359.9
  s: number; // 0 to 1
  v: number; // 0 to 1
}

export const MAX_HUE = 359.9;
// Where the picker starts without a colour, or with a transparent one.
export const START_HSV: Hsv = { h: 210, s: 0.75, v: 0.9 };

const clamp = (x: number, low: number, high: number) => Math.min(high, Math.max(low, x));

// Three or six hexadecimal digits, with or without "#": the colour as "#rrggbb" in lower case, else null.
export function parseHex(text: string): string | null {
  const digits = text.trim().replace(/^#/, '').toLowerCase();
  if (/^[0-9a-f]{6}$/.test(digits)) return `#${digits}`;
  if (/^[0-9a-f]{3}$/.test(digits)) return `#${digits.replace(/./g, (d) => d + d)}`;
  return null;
}

export const hexOf = ({ r, g, b }: Pick<Color, 'r' | 'g' | 'b'>): string =>
  `#${[r, g, b].map((c) => Math.round(clamp(c, 0, 255)).toString(16).padStart(2, '0')).join('')}`;

export function colorOfHex(hex: string): Color {
  const n = parseInt(hex.slice(1), 16);
  return { r: (n >> 16) & 255, g: (n >> 8) & 255, b: n & 255, a: 255 };
}

// A grey has no hue of its own: it keeps `hue`, so moving through greys does not swing the hue bar.
export function hsvOfColor({ r, g, b }: Pick<Color, 'r' | 'g' | 'b'>, hue: number): Hsv {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const delta = max - min;
  const v = max / 255;
  const s = max === 0 ? 0 : delta / max;
  if (delta === 0) return { h: hue, s, v };
  let h: number;
  if (max === r) h = ((g - b) / delta) % 6;
  else if (max === g) h = (b - r) / delta + 2;
  else h = (r - g) / delta + 4;
  h *= 60;
  if (h < 0) h += 360;
  return { h: Math.min(h, MAX_HUE), s, v };
}

export function colorOfHsv({ h, s, v }: Hsv): Color {
  const chroma = v * s;
  const sector = (clamp(h, 0, 360) / 60) % 6;
  const x = chroma * (1 - Math.abs((sector % 2) - 1));
  const [r, g, b] = [
    [chroma, x, 0], [x, chroma, 0], [0, chroma, x], [0, x, chroma], [x, 0, chroma], [chroma, 0, x],
  ][Math.floor(sector)];
  const m = v - chroma;
  return { r: Math.round((r + m) * 255), g: Math.round((g + m) * 255), b: Math.round((b + m) * 255), a: 255 };
}

// The picker's starting point for `colour`: hue 210°, saturation 0.75, brightness 0.9 without one.
export function startHsv(colour: Color | null, hue = START_HSV.h): Hsv {
  if (!colour || colour.a === 0) return START_HSV;
  return hsvOfColor(colour, hue);
}

const luma = (c: Color) => (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255;

// Dark ink, by its Rec. 709 luma: the palette draws its marks light on it.
export const isDarkInk = (c: Color): boolean => c.a !== 0 && luma(c) < 0.3;

// Ink so light (white, yellow) that a white icon on it would vanish: the active tool's icon turns dark.
export const isLightInk = (c: Color): boolean => c.a !== 0 && luma(c) > 0.7;

// One arrow-key step of the square (1 %, 10 % with Shift) or of the hue (1°, 10°); Home and End on the hue.
export function stepHsv(hsv: Hsv, target: 'square' | 'hue', key: string, shift: boolean): Hsv | null {
  const step = shift ? 10 : 1;
  if (target === 'hue') {
    if (key === 'Home') return { ...hsv, h: 0 };
    if (key === 'End') return { ...hsv, h: 359 };
    const dir = key === 'ArrowRight' || key === 'ArrowUp' ? 1 : key === 'ArrowLeft' || key === 'ArrowDown' ? -1 : 0;
    return dir === 0 ? null : { ...hsv, h: clamp(hsv.h + dir * step, 0, MAX_HUE) };
  }
  const moves: Record<string, [number, number]> = { ArrowRight: [1, 0], ArrowLeft: [-1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1] };
  const move = moves[key];
  if (!move) return null;
  return { ...hsv, s: clamp(hsv.s + (move[0] * step) / 100, 0, 1), v: clamp(hsv.v + (move[1] * step) / 100, 0, 1) };
}
