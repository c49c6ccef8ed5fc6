// Snapping while drawing: a line's direction to the usual angles, a box's sides to the usual ratios.

import type { Point } from './types';

const ANGLES = [0, 30, 45, 60, 90, 120, 135, 150, 180, 210, 225, 240, 270, 300, 315, 330, 360];
const RATIOS = [1, 4 / 3, 3 / 4, 3 / 2, 2 / 3, 16 / 9, 9 / 16, 2, 1 / 2];

const clean = (v: number) => (Math.abs(v) < 1e-12 ? 0 : v);

export function snapAngle(a: Point, p: Point): Point {
  const dx = p.x - a.x;
  const dy = p.y - a.y;
  if (dx === 0 && dy === 0) return p;
  const angle = ((Math.atan2(dy, dx) * 180) / Math.PI + 360) % 360;
  const nearest = ANGLES.reduce((best, c) => (Math.abs(c - angle) < Math.abs(best - angle) ? c : best));
  const ux = clean(Math.cos((nearest * Math.PI) / 180));
  const uy = clean(Math.sin((nearest * Math.PI) / 180));
  const along = dx * ux + dy * uy;
  return { x: a.x + clean(along * ux), y: a.y + clean(along * uy) };
}

// The usual ratio (width / height) nearest to a positive one, on a logarithmic scale.
export const nearestRatio = (actual: number): number =>
  RATIOS.reduce((best, r) => (Math.abs(Math.log(r / actual)) < Math.abs(Math.log(best / actual)) ? r : best));

export function snapRatio(a: Point, p: Point): Point {
  const dx = p.x - a.x;
  const dy = p.y - a.y;
  if (dx === 0 || dy === 0) return p;
  const actual = Math.abs(dx) / Math.abs(dy);
  const ratio = nearestRatio(actual);
  if (actual > ratio) return { x: p.x, y: a.y + Math.sign(dy) * (Math.abs(dx) / ratio) };
  return { x: a.x + Math.sign(dx) * Math.abs(dy) * ratio, y: p.y };
}
