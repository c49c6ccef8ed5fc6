// The size a picture edit would give, with the refusals the core makes for an impossible edit. The edit
// tools read it for their notes and reasons; the stand-in backend answers its simulated edits with it.
// The core decides the real result.

import type { CommandError } from '../backend/errors';
import type { JsonRecord } from '../backend/records';

export interface Size {
  width: number;
  height: number;
}

export type Predicted = { ok: Size } | { error: CommandError };

const MAX_SIDE = 65536;
const EPSILON = 1e-6;

const invalid = (message: string): Predicted => ({ error: { code: 'invalid', message } });

export interface Point {
  x: number;
  y: number;
}

// Half a turn is cut towards zero: 45° stays at 0 quarter turns, -135° goes to -1.
function nearestQuarterTurns(degrees: number): number {
  const q = degrees / 90;
  const down = Math.floor(q);
  const rest = q - down;
  if (rest === 0.5) return q > 0 ? down : down + 1;
  return Math.round(q);
}

export function rotatedByAngle(w: number, h: number, degrees: number, fill: unknown): Size {
  const q = nearestQuarterTurns(degrees);
  const [sw, sh] = Math.abs(q) % 2 === 1 ? [h, w] : [w, h];
  const phi = (Math.abs(degrees - 90 * q) * Math.PI) / 180;
  const across = sw * Math.cos(phi) + sh * Math.sin(phi);
  const down = sw * Math.sin(phi) + sh * Math.cos(phi);
  if (fill === 'expand') return { width: Math.ceil(across - EPSILON), height: Math.ceil(down - EPSILON) };
  const s = Math.min(sw / across, sh / down);
  return { width: Math.max(1, Math.floor(s * sw + EPSILON)), height: Math.max(1, Math.floor(s * sh + EPSILON)) };
}

// Convex when every turn along the corners goes the same way.
export function convex(quad: Point[]): boolean {
  const turns = quad.map((p, i) => {
    const q = quad[(i + 1) % 4];
    const r = quad[(i + 2) % 4];
    return Math.sign((q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x));
  });
  return turns.every((turn) => turn !== 0 && turn === turns[0]);
}

const distance = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);

function isPoint(value: unknown): value is Point {
  const p = value as Point;
  return typeof p === 'object' && p !== null && Number.isFinite(p.x) && Number.isFinite(p.y);
}

function unlimited(op: JsonRecord, w: number, h: number): Predicted {
  switch (op.op) {
    case 'rotate':
      return { ok: op.quarterTurns === 2 ? { width: w, height: h } : { width: h, height: w } };
    case 'resize': {
      const { width, height } = op;
      const whole = (side: unknown) => Number.isInteger(side) && (side as number) >= 1 && (side as number) <= MAX_SIDE;
      if (!whole(width) || !whole(height)) return invalid('Width and height must be whole pixels between 1 and 65536');
      return { ok: { width: width as number, height: height as number } };
    }
    case 'upscale':
      return { ok: { width: w * Number(op.factor), height: h * Number(op.factor) } };
    case 'extend': {
      const margins = [op.top, op.right, op.bottom, op.left].map(Number);
      if (margins.some((m) => !(m >= 0))) return invalid('Margins must be non-negative');
      const [top, right, bottom, left] = margins;
      if (top > 2 * h || bottom > 2 * h || left > 2 * w || right > 2 * w) {
        return invalid('A margin may be at most twice the image side');
      }
      return { ok: { width: w + left + right, height: h + top + bottom } };
    }
    case 'rotateAngle': {
      const degrees = Number(op.degrees);
      if (!(Math.abs(degrees) <= 360)) return invalid('The angle must be between -360° and 360°');
      return { ok: rotatedByAngle(w, h, degrees, op.fill) };
    }
    case 'perspective': {
      const quad = op.quad as unknown as Point[];
      if (!Array.isArray(quad) || quad.length !== 4 || !quad.every(isPoint) || !convex(quad)) {
        return invalid('The corners must form a convex quadrilateral');
      }
      const [tl, tr, br, bl] = quad;
      return {
        ok: {
          width: Math.round(Math.max(distance(tl, tr), distance(bl, br))),
          height: Math.round(Math.max(distance(tl, bl), distance(tr, br))),
        },
      };
    }
    case 'crop': {
      const rect = op.rect as JsonRecord | null;
      return { ok: { width: Math.round(Number(rect?.width)), height: Math.round(Number(rect?.height)) } };
    }
    default:
      return { ok: { width: w, height: h } };
  }
}

export function predictEditSize(op: JsonRecord, w: number, h: number, maxPixels: number): Predicted {
  const predicted = unlimited(op, w, h);
  if ('error' in predicted) return predicted;
  const { width, height } = predicted.ok;
  if (!(width >= 1 && height >= 1)) return invalid('The result would be empty');
  if (width * height > maxPixels) {
    const limit = Math.round(maxPixels / 1_000_000);
    return { error: { code: 'too_large', message: `The result (${width}×${height}) exceeds the ${limit} MP limit` } };
  }
  return predicted;
}
