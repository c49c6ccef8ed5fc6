// Point and rectangle arithmetic shared by the geometry functions.

import type { Point, Rect } from './types';

export const add = (a: Point, b: Point): Point => ({ x: a.x + b.x, y: a.y + b.y });
export const sub = (a: Point, b: Point): Point => ({ x: a.x - b.x, y: a.y - b.y });
export const scaleBy = (a: Point, k: number): Point => ({ x: a.x * k, y: a.y * k });
export const dist = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);
export const radians = (degrees: number) => (degrees * Math.PI) / 180;
export const degrees = (rad: number) => (rad * 180) / Math.PI;

// Turns p about c by `deg` degrees, clockwise on screen (y down).
export function rotateAbout(p: Point, c: Point, deg: number): Point {
  if (!deg) return p;
  const r = radians(deg);
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  const dx = p.x - c.x;
  const dy = p.y - c.y;
  return { x: c.x + dx * cos - dy * sin, y: c.y + dx * sin + dy * cos };
}

export const centreOf = (r: Rect): Point => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });

export function normalised(r: Rect): Rect {
  return {
    x: Math.min(r.x, r.x + r.width), y: Math.min(r.y, r.y + r.height),
    width: Math.abs(r.width), height: Math.abs(r.height),
  };
}

export const grow = (r: Rect, by: number): Rect => ({ x: r.x - by, y: r.y - by, width: r.width + 2 * by, height: r.height + 2 * by });

export function boxOf(points: readonly Point[]): Rect {
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const p of points) {
    x0 = Math.min(x0, p.x); y0 = Math.min(y0, p.y);
    x1 = Math.max(x1, p.x); y1 = Math.max(y1, p.y);
  }
  return points.length ? { x: x0, y: y0, width: x1 - x0, height: y1 - y0 } : { x: 0, y: 0, width: 0, height: 0 };
}

export const cornersOf = (r: Rect): Point[] =>
  [{ x: r.x, y: r.y }, { x: r.x + r.width, y: r.y }, { x: r.x + r.width, y: r.y + r.height }, { x: r.x, y: r.y + r.height }];

export const unite = (a: Rect, b: Rect): Rect => boxOf([...cornersOf(a), ...cornersOf(b)]);

export const inside = (p: Point, r: Rect) => p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;

export function segmentDistance(p: Point, a: Point, b: Point): number {
  const d = sub(b, a);
  const len2 = d.x * d.x + d.y * d.y;
  const t = len2 === 0 ? 0 : Math.max(0, Math.min(1, ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2));
  return dist(p, { x: a.x + t * d.x, y: a.y + t * d.y });
}

// Folds an angle into (−180°, 180°].
export function normaliseDegrees(deg: number): number {
  let r = deg % 360;
  if (r <= -180) r += 360;
  if (r > 180) r -= 360;
  return r;
}
