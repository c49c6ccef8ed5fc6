// The figures the layer draws inside stamps, markers and texts, and the rectangle helpers shared by the
// tools: all in picture pixels.

import type { Point, Rect, StampSymbol } from './types';

// One white piece of a stamp's figure: a path (filled, or stroked at a width) or a bold character.
export type GlyphPart =
  | { type: 'path'; d: string; fill: boolean; width?: number; round?: boolean }
  | { type: 'text'; text: string; x: number; y: number; size: number };

const r3 = (v: number) => Math.round(v * 1000) / 1000;

export function stampGlyph(symbol: StampSymbol, c: Point, R: number): GlyphPart[] {
  const pt = (x: number, y: number) => `${r3(c.x + x * R)} ${r3(c.y + y * R)}`;
  const poly = (points: Array<[number, number]>, close: boolean) =>
    points.map(([x, y], i) => `${i ? 'L' : 'M'}${pt(x, y)}`).join(' ') + (close ? ' Z' : '');
  const character = (text: string): GlyphPart[] => {
    const size = 1.25 * R;
    return [{ type: 'text', text, x: c.x, y: c.y + 0.43 * size, size }];
  };
  switch (symbol) {
    case 'check':
      return [{ type: 'path', d: poly([[-0.42, 0.02], [-0.12, 0.32], [0.44, -0.3]], false), fill: false, width: 0.2 * R, round: true }];
    case 'cross':
      return [{
        type: 'path', d: `${poly([[-0.32, -0.32], [0.32, 0.32]], false)} ${poly([[-0.32, 0.32], [0.32, -0.32]], false)}`,
        fill: false, width: 0.2 * R,
      }];
    case 'heart': {
      const curves: Array<Array<[number, number]>> = [
        [[-0.1, 0.34], [-0.52, 0.08], [-0.52, -0.14]], [[-0.52, -0.38], [-0.22, -0.48], [0, -0.24]],
        [[0.22, -0.48], [0.52, -0.38], [0.52, -0.14]], [[0.52, 0.08], [0.1, 0.34], [0, 0.42]],
      ];
      return [{ type: 'path', d: `M${pt(0, 0.42)} ${curves.map((cs) => `C${cs.map(([x, y]) => pt(x, y)).join(' ')}`).join(' ')} Z`, fill: true }];
    }
    case 'star': {
      const points = Array.from({ length: 10 }, (_, k): [number, number] => {
        const a = ((-90 + 36 * k) * Math.PI) / 180;
        const radius = k % 2 === 0 ? 0.5 : 0.21;
        return [radius * Math.cos(a), radius * Math.sin(a)];
      });
      return [{ type: 'path', d: poly(points, true), fill: true }];
    }
    case 'question':
      return character('?');
    case 'exclamation':
      return character('!');
    case 'info':
      return character('i');
    case 'flag':
      return [
        { type: 'path', d: poly([[-0.22, -0.4], [0.42, -0.2], [-0.22, 0.02]], true), fill: true },
        { type: 'path', d: poly([[-0.26, 0.42], [-0.26, -0.4]], false), fill: false, width: 0.14 * R },
      ];
    case 'lock':
      return [
        { type: 'path', d: poly([[-0.34, -0.06], [0.34, -0.06], [0.34, 0.44], [-0.34, 0.44]], true), fill: true },
        { type: 'path', d: `M${pt(-0.2, -0.06)} C${pt(-0.2, -0.46)} ${pt(0.2, -0.46)} ${pt(0.2, -0.06)}`, fill: false, width: 0.13 * R },
      ];
    case 'pause':
      return [-0.28, 0.1].map((left) => ({
        type: 'path' as const, d: poly([[left, -0.32], [left + 0.18, -0.32], [left + 0.18, 0.32], [left, 0.32]], true), fill: true,
      }));
    default:
      // A symbol this page does not know (from a newer document) shows the bare disc.
      return [];
  }
}

export interface LabelPill {
  box: Rect;
  radius: number;
  labelX: number;
  baseline: number;
  fontSize: number;
}

// The dark pill that carries a stamp's label to the left of its disc; `labelWidth` is measured at 0.62R.
export function stampLabelPill(c: Point, R: number, labelWidth: number): LabelPill {
  const margin = 0.45 * R;
  const height = 1.15 * R;
  const x0 = c.x - R - margin - labelWidth - margin;
  return {
    box: { x: x0, y: c.y - height / 2, width: c.x - x0, height },
    radius: height / 2,
    labelX: x0 + margin,
    baseline: c.y + 0.36 * 0.62 * R,
    fontSize: 0.62 * R,
  };
}

export function markerDigits(c: Point, r: number): { x: number; baseline: number; size: number } {
  const size = 1.1 * r;
  return { x: c.x, baseline: c.y + 0.38 * size, size };
}

export interface TextLayout {
  lines: string[];
  lineHeight: number;
  baselines: number[];
  background: Rect | null;
}

export function textLayout(q: Point, content: string, size: number, background: boolean, widest: number): TextLayout {
  const lines = content.split('\n');
  const lineHeight = 1.25 * size;
  return {
    lines,
    lineHeight,
    baselines: lines.map((_, k) => q.y + 0.8 * size + k * lineHeight),
    background: background
      ? { x: q.x - 0.2 * size, y: q.y - 0.2 * size, width: widest + 0.4 * size, height: lines.length * lineHeight + 0.4 * size }
      : null,
  };
}

export const roundRectRadius = (w: number, h: number, stroke: number) => Math.max(stroke, 0.14 * Math.min(Math.abs(w), Math.abs(h)));

export const clampCornerRadius = (radius: number, w: number, h: number) =>
  Math.max(0, Math.min(radius, Math.min(Math.abs(w) / 2, Math.abs(h) / 2)));

export function rectFromPoints(a: Point, b: Point): Rect {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(b.x - a.x), height: Math.abs(b.y - a.y) };
}

// Outward to whole pixels, then within the picture.
export function snapRectToPixels(r: Rect, width: number, height: number): Rect {
  const x0 = Math.max(0, Math.min(width, Math.floor(r.x)));
  const y0 = Math.max(0, Math.min(height, Math.floor(r.y)));
  const x1 = Math.max(0, Math.min(width, Math.ceil(r.x + r.width)));
  const y1 = Math.max(0, Math.min(height, Math.ceil(r.y + r.height)));
  return { x: x0, y: y0, width: Math.max(0, x1 - x0), height: Math.max(0, y1 - y0) };
}
