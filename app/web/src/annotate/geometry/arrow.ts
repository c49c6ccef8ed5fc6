// An arrow's centre curve (a straight line, a circular arc through the bend point, or a quadratic when
// the bend is nearly in line) and the filled outline of an arrow with a head: a shaft that thickens
// from a round tail into a swept-back head. The core draws exports from the same numbers.

import type { Point } from './types';
import { add, dist, scaleBy, sub } from './vec';

export interface ArrowCurve {
  at(t: number): Point;
  // Unit tangent; a degenerate one falls back to the chord's direction, or (1, 0).
  tangent(t: number): Point;
}

const TWO_PI = 2 * Math.PI;
const positiveAngle = (a: number) => ((a % TWO_PI) + TWO_PI) % TWO_PI;
const finitePoint = (p: Point | null | undefined) => !p || (Number.isFinite(p.x) && Number.isFinite(p.y));

function chordDirection(s: Point, e: Point): Point {
  const n = dist(s, e);
  return n > 0 ? scaleBy(sub(e, s), 1 / n) : { x: 1, y: 0 };
}

export function arrowCurve(s: Point, e: Point, v?: Point | null): ArrowCurve {
  const mid = scaleBy(add(s, e), 0.5);
  if (v) {
    const longest = Math.max(dist(v, s), dist(e, s), dist(e, v));
    const d = 2 * (s.x * (v.y - e.y) + v.x * (e.y - s.y) + e.x * (s.y - v.y));
    if (longest > 0 && Math.abs(d) >= 0.001 * longest * longest) {
      const s2 = s.x * s.x + s.y * s.y;
      const v2 = v.x * v.x + v.y * v.y;
      const e2 = e.x * e.x + e.y * e.y;
      const c = {
        x: (s2 * (v.y - e.y) + v2 * (e.y - s.y) + e2 * (s.y - v.y)) / d,
        y: (s2 * (e.x - v.x) + v2 * (s.x - e.x) + e2 * (v.x - s.x)) / d,
      };
      const radius = dist(s, c);
      const a0 = Math.atan2(s.y - c.y, s.x - c.x);
      const toVia = positiveAngle(Math.atan2(v.y - c.y, v.x - c.x) - a0);
      const toEnd = positiveAngle(Math.atan2(e.y - c.y, e.x - c.x) - a0);
      const sweep = toVia < toEnd ? toEnd : toEnd - TWO_PI;
      return {
        at: (t) => ({ x: c.x + radius * Math.cos(a0 + t * sweep), y: c.y + radius * Math.sin(a0 + t * sweep) }),
        tangent: (t) => {
          const theta = a0 + t * sweep;
          const k = sweep < 0 ? -1 : 1;
          return { x: -Math.sin(theta) * k, y: Math.cos(theta) * k };
        },
      };
    }
  }
  // Without a bend this quadratic is the straight segment; with one nearly in line it passes the bend at t = 1/2.
  const control = v ? sub(scaleBy(v, 2), mid) : mid;
  return {
    at: (t) => add(add(scaleBy(s, (1 - t) * (1 - t)), scaleBy(control, 2 * t * (1 - t))), scaleBy(e, t * t)),
    tangent: (t) => {
      const derivative = add(scaleBy(sub(control, s), 2 * (1 - t)), scaleBy(sub(e, control), 2 * t));
      const n = Math.hypot(derivative.x, derivative.y);
      return n >= 1e-9 ? scaleBy(derivative, 1 / n) : chordDirection(s, e);
    },
  };
}

export function arrowSamples(s: Point, e: Point, v?: Point | null, n = 32): Point[] {
  const curve = arrowCurve(s, e, v);
  return Array.from({ length: n + 1 }, (_, i) => curve.at(i / n));
}

const CHORDS = 64;

// The curve addressed by arc length and normal offset, from a table of 64 chords.
function arcLengthMap(curve: ArrowCurve) {
  const lengths = [0];
  let previous = curve.at(0);
  for (let k = 1; k <= CHORDS; k++) {
    const p = curve.at(k / CHORDS);
    lengths.push(lengths[k - 1] + dist(p, previous));
    previous = p;
  }
  const normal = (t: Point): Point => ({ x: -t.y, y: t.x });
  const map = (a: number, n: number): Point => {
    if (a < 0) {
      const t0 = curve.tangent(0);
      return add(add(curve.at(0), scaleBy(t0, a)), scaleBy(normal(t0), n));
    }
    let k = CHORDS - 1;
    for (let i = 0; i < CHORDS; i++) {
      if (lengths[i] <= a && a <= lengths[i + 1]) {
        k = i;
        break;
      }
    }
    const span = lengths[k + 1] - lengths[k];
    const t = (k + (span > 0 ? (a - lengths[k]) / span : 0)) / CHORDS;
    return add(curve.at(t), scaleBy(normal(curve.tangent(t)), n));
  };
  return { length: lengths[CHORDS], map };
}

const quadratic = (a: Point, c: Point, b: Point, t: number): Point =>
  add(add(scaleBy(a, (1 - t) * (1 - t)), scaleBy(c, 2 * t * (1 - t))), scaleBy(b, t * t));

// The closed polygon of an arrow with a head (102 points), or null when an input is not finite or
// the curve is shorter than a pixel.
export function arrowOutline(s: Point, e: Point, v: Point | null | undefined, width: number): Point[] | null {
  if (!finitePoint(s) || !finitePoint(e) || !finitePoint(v) || !Number.isFinite(width)) return null;
  const { length: L, map } = arcLengthMap(arrowCurve(s, e, v));
  if (!Number.isFinite(L) || L < 1) return null;
  const w = Math.max(width, 0);
  const f = Math.min(Math.max(3.6 * w, 12), 0.6 * L);
  const p = 0.48 * f;
  const m = Math.min(0.5 * w, 0.8 * p);
  const h = Math.min(Math.max(0.5, 0.15 * w), m);
  const g = L - 0.75 * f;
  const b = L - f;
  const side = (sigma: number): Point[] => {
    const out: Point[] = [];
    for (let i = 0; i <= 32; i++) {
      const r = i / 32;
      out.push({ x: r * g, y: sigma * (h + (m - h) * r ** 0.7) });
    }
    const neck = { x: g, y: sigma * m };
    const barb = { x: b, y: sigma * p };
    for (let i = 1; i <= 8; i++) out.push(quadratic(neck, { x: g - 0.05 * f, y: (sigma * (m + p)) / 2 }, barb, i / 8));
    const flank = { x: L - 0.5 * f, y: sigma * 0.56 * p };
    for (let i = 1; i <= 7; i++) out.push(quadratic(barb, flank, { x: L, y: 0 }, i / 8));
    return out;
  };
  const polygon = [...side(1), { x: L, y: 0 }, ...side(-1).reverse()];
  for (let k = 1; k <= 5; k++) polygon.push({ x: -h * Math.sin((k * Math.PI) / 6), y: -h * Math.cos((k * Math.PI) / 6) });
  return polygon.map((q) => map(q.x, q.y));
}
