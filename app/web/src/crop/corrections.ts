// The crop bar's corrections: straighten (a tilt) and vertical and horizontal perspective, each within
// ±45°. Here are their values as the dial sets them, the rectangle that stays filled under a tilt, the
// part of the picture a perspective stretches, the matrix that previews both, and the edits that
// apply them followed by the crop.

import { projectiveMatrix, type Size } from '../annotate/geometry/editMap';
import type { EditOp } from '../edit/operations';
import type { Point, Rect } from '../annotate/geometry/types';
import { radians } from '../annotate/geometry/vec';
import { overlapOf, wholePicture } from './draft';

export interface Corrections {
  tilt: number;
  vertical: number;
  horizontal: number;
}

export type CorrectionId = keyof Corrections;

export const NO_CORRECTIONS: Corrections = { tilt: 0, vertical: 0, horizontal: 0 };

export const CORRECTION_LIMIT = 45;
// The perspective at ±45° pulls two corners in by 40 % of the side between them, 20 % each.
const FULL_STRENGTH = 0.4;
// Below this a dial value is taken for a slip of the hand.
const SMALLEST = 0.4;

export const anyCorrection = (c: Corrections) => c.tilt !== 0 || c.vertical !== 0 || c.horizontal !== 0;

// Clamped to ±45°, rounded to 0.1°, and 0 below 0.4° either way.
export function dialValue(v: number): number {
  if (!Number.isFinite(v)) return 0;
  const rounded = Math.round(Math.min(CORRECTION_LIMIT, Math.max(-CORRECTION_LIMIT, v)) * 10) / 10;
  return Math.abs(rounded) < SMALLEST ? 0 : rounded;
}

// The centred rectangle of the picture's proportions that the picture still fills when turned by the
// tilt: the size a turn with "crop" fill gives.
export function tiltFit(size: Size, tilt: number): Rect {
  if (tilt === 0) return wholePicture(size);
  const { width: w, height: h } = size;
  const phi = radians(Math.abs(tilt));
  const across = w * Math.cos(phi) + h * Math.sin(phi);
  const down = w * Math.sin(phi) + h * Math.cos(phi);
  const s = Math.min(w / across, h / down);
  const width = Math.max(1, Math.floor(s * w + 1e-6));
  const height = Math.max(1, Math.floor(s * h + 1e-6));
  return { x: (w - width) / 2, y: (h - height) / 2, width, height };
}

// The part of the picture that the perspective stretches to the full rectangle, clockwise from the
// top left; null without a perspective.
export function perspectiveQuad(size: Size, vertical: number, horizontal: number): Point[] | null {
  if (vertical === 0 && horizontal === 0) return null;
  const { width: w, height: h } = size;
  const inX = ((Math.abs(vertical) / CORRECTION_LIMIT) * FULL_STRENGTH * w) / 2;
  const inY = ((Math.abs(horizontal) / CORRECTION_LIMIT) * FULL_STRENGTH * h) / 2;
  const top = vertical > 0 ? inX : 0;
  const bottom = vertical < 0 ? inX : 0;
  const right = horizontal > 0 ? inY : 0;
  const left = horizontal < 0 ? inY : 0;
  return [
    { x: top, y: left },
    { x: w - top, y: right },
    { x: w - bottom, y: h - right },
    { x: bottom, y: h - left },
  ];
}

const times = (a: readonly number[], b: readonly number[]) =>
  Array.from({ length: 9 }, (_, k) => {
    const [r, c] = [Math.floor(k / 3), k % 3];
    return a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
  });

const IDENTITY = [1, 0, 0, 0, 1, 0, 0, 0, 1];

// The preview in picture pixels, row after row: the perspective's quad stretched to the picture, then
// turned by the tilt about the picture's centre. Null with no correction.
export function warpMatrix(size: Size, c: Corrections): number[] | null {
  if (!anyCorrection(c)) return null;
  const quad = perspectiveQuad(size, c.vertical, c.horizontal);
  const corners = [{ x: 0, y: 0 }, { x: size.width, y: 0 }, { x: size.width, y: size.height }, { x: 0, y: size.height }];
  const stretch = (quad && projectiveMatrix(quad, corners)) ?? IDENTITY;
  const r = radians(c.tilt);
  const [cos, sin] = [Math.cos(r), Math.sin(r)];
  const [cx, cy] = [size.width / 2, size.height / 2];
  const turn = [cos, -sin, cx - cos * cx + sin * cy, sin, cos, cy - sin * cx - cos * cy, 0, 0, 1];
  return times(turn, stretch);
}

export interface CorrectionPlan {
  // The edits, in order: the perspective, then the turn with "crop" fill.
  ops: EditOp[];
  // The draft as fractions of the tilt's fitting rectangle, which the turn's result fills.
  fractions: Rect;
}

export function correctionPlan(size: Size, draft: Rect, c: Corrections): CorrectionPlan {
  const quad = perspectiveQuad(size, c.vertical, c.horizontal);
  const fit = tiltFit(size, c.tilt);
  const kept = overlapOf(draft, fit);
  const ops: EditOp[] = [];
  if (quad) ops.push({ op: 'perspective', quad });
  if (c.tilt !== 0) ops.push({ op: 'rotateAngle', degrees: c.tilt, fill: 'crop' });
  return {
    ops,
    fractions: { x: (kept.x - fit.x) / fit.width, y: (kept.y - fit.y) / fit.height, width: kept.width / fit.width, height: kept.height / fit.height },
  };
}

// The crop the fractions give on the corrected picture, or null when it keeps the whole picture (to
// within half a pixel on every side).
export function cropOfFractions(f: Rect, size: Size): Rect | null {
  const r = { x: f.x * size.width, y: f.y * size.height, width: f.width * size.width, height: f.height * size.height };
  const whole = r.x <= 0.5 && r.y <= 0.5 && r.x + r.width >= size.width - 0.5 && r.y + r.height >= size.height - 0.5;
  return whole ? null : r;
}

// The dial's reading: a "+" before positive values, at most one decimal.
export const degreesText = (v: number) => `${v > 0 ? '+' : ''}${Math.round(v * 10) / 10}°`;
