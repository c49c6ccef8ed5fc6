// The geometry of the crop draft in picture pixels: what a press grabs, how a new, moved or resized
// draft follows the pointer with or without a fixed ratio, and how a draft becomes a crop.

import type { Size } from '../annotate/geometry/editMap';
import { handlePoint, type Direction } from '../annotate/geometry/selection';
import { nearestRatio } from '../annotate/geometry/snap';
import type { Point, Rect } from '../annotate/geometry/types';
import { centreOf, dist, inside, normalised } from '../annotate/geometry/vec';

// Screen pixels.
export const HANDLE_REACH = 8;
// A new draft smaller than this on either side is taken for a slip: the draft before it comes back.
export const SMALLEST_NEW_DRAFT = 2;

const HANDLES: readonly Direction[] = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

export const clampPoint = (p: Point, size: Size): Point => ({ x: clamp(p.x, 0, size.width), y: clamp(p.y, 0, size.height) });

export const wholePicture = (size: Size): Rect => ({ x: 0, y: 0, width: size.width, height: size.height });

const coversPicture = (r: Rect, size: Size) => r.x <= 0 && r.y <= 0 && r.x + r.width >= size.width && r.y + r.height >= size.height;

export function handleUnder(draft: Rect, p: Point, scale: number): Direction | null {
  const box = normalised(draft);
  let best: Direction | null = null;
  let nearest = HANDLE_REACH / scale;
  for (const h of HANDLES) {
    const d = dist(handlePoint(box, h), p);
    if (d <= nearest) {
      best = h;
      nearest = d;
    }
  }
  return best;
}

export type Grab = { kind: 'new' } | { kind: 'move' } | { kind: 'resize'; handle: Direction };

// What a press at p (not yet clamped) starts. A draft over the whole picture is never moved: pressing
// inside it draws a new one.
export function grabAt(draft: Rect | null, p: Point, scale: number, size: Size): Grab {
  if (!draft) return { kind: 'new' };
  const at = clampPoint(p, size);
  const handle = handleUnder(draft, at, scale);
  const smaller = !coversPicture(normalised(draft), size);
  if (inside(p, wholePicture(size))) {
    if (handle) return { kind: 'resize', handle };
    return smaller && inside(at, normalised(draft)) ? { kind: 'move' } : { kind: 'new' };
  }
  return handle && smaller ? { kind: 'resize', handle } : { kind: 'new' };
}

// The ratio that Shift snaps a free rectangle to, or null while it has no area.
export const shiftRatio = (r: Rect): number | null => (r.width > 0 && r.height > 0 ? nearestRatio(r.width / r.height) : null);

// A rectangle of the ratio growing from `start` towards `to`, as wide as the drag asks but no wider
// than the picture leaves room for on either axis.
export function grownFrom(start: Point, to: Point, ratio: number, size: Size): Rect {
  const dx = to.x - start.x;
  const dy = to.y - start.y;
  const right = dx >= 0;
  const down = dy >= 0;
  const roomX = right ? size.width - start.x : start.x;
  const roomY = down ? size.height - start.y : start.y;
  const width = Math.max(0, Math.min(Math.max(Math.abs(dx), Math.abs(dy) * ratio), roomX, roomY * ratio));
  const height = width / ratio;
  return { x: right ? start.x : start.x - width, y: down ? start.y : start.y - height, width, height };
}

const spanning = (a: Point, b: Point): Rect => normalised({ x: a.x, y: a.y, width: b.x - a.x, height: b.y - a.y });

// `to` is already clamped into the picture.
export function newDraft(start: Point, to: Point, ratio: number | null, shift: boolean, size: Size): Rect {
  const free = spanning(start, to);
  const r = ratio ?? (shift ? shiftRatio(free) : null);
  return r ? grownFrom(start, to, r, size) : free;
}

export function movedDraft(base: Rect, dx: number, dy: number, size: Size): Rect {
  const b = normalised(base);
  return { ...b, x: clamp(b.x + dx, 0, size.width - b.width), y: clamp(b.y + dy, 0, size.height - b.height) };
}

// `to` is already clamped into the picture.
export function resizedDraft(base: Rect, handle: Direction, to: Point, ratio: number | null, shift: boolean, size: Size): Rect {
  const b = normalised(base);
  const west = handle.includes('w');
  const east = handle.includes('e');
  const north = handle.includes('n');
  const south = handle.includes('s');
  const free = spanning(
    { x: west ? to.x : b.x, y: north ? to.y : b.y },
    { x: east ? to.x : b.x + b.width, y: south ? to.y : b.y + b.height },
  );
  const r = ratio ?? (shift ? shiftRatio(free) : null);
  if (!r) return free;
  if (handle.length === 2) return grownFrom({ x: west ? b.x + b.width : b.x, y: north ? b.y + b.height : b.y }, to, r, size);
  // A side sets its own dimension from the opposite side; the other follows the ratio about the
  // draft's middle, no further from it than the nearer edge of the picture.
  const mid = centreOf(b);
  if (east || west) {
    const anchor = east ? b.x : b.x + b.width;
    const height = Math.min(Math.abs(to.x - anchor) / r, 2 * Math.min(mid.y, size.height - mid.y));
    const width = height * r;
    return { x: to.x >= anchor ? anchor : anchor - width, y: mid.y - height / 2, width, height };
  }
  const anchor = south ? b.y : b.y + b.height;
  const width = Math.min(Math.abs(to.y - anchor) * r, 2 * Math.min(mid.x, size.width - mid.x));
  const height = width / r;
  return { x: mid.x - width / 2, y: to.y >= anchor ? anchor : anchor - height, width, height };
}

// Whole pixels inside the picture: the size rounded and no larger than the picture, then the corner
// rounded and moved in so that the rectangle fits.
export function roundedCrop(r: Rect, size: Size): Rect {
  const n = normalised(r);
  const width = Math.min(Math.round(n.width), size.width);
  const height = Math.min(Math.round(n.height), size.height);
  return { x: clamp(Math.round(n.x), 0, size.width - width), y: clamp(Math.round(n.y), 0, size.height - height), width, height };
}

// The crop a draft asks for: null to remove it (the draft covers the whole picture), or 'empty' when
// rounding leaves nothing to keep.
export function cropOfDraft(draft: Rect, size: Size): Rect | null | 'empty' {
  const r = roundedCrop(draft, size);
  if (r.width === size.width && r.height === size.height) return null;
  return r.width >= 1 && r.height >= 1 ? r : 'empty';
}

// The largest rectangle of the ratio centred in r.
export function largestOfRatio(r: Rect, ratio: number): Rect {
  const b = normalised(r);
  const wide = b.width / b.height > ratio;
  const width = wide ? b.height * ratio : b.width;
  const height = wide ? b.height : b.width / ratio;
  return { x: b.x + (b.width - width) / 2, y: b.y + (b.height - height) / 2, width, height };
}

// The draft at a typed size (whole pixels, at most the picture's), its corner kept where it still fits.
export function sizedDraft(r: Rect, width: number, height: number, size: Size): Rect {
  const w = clamp(Math.round(width), 1, size.width);
  const h = clamp(Math.round(height), 1, size.height);
  const b = normalised(r);
  return { x: clamp(b.x, 0, size.width - w), y: clamp(b.y, 0, size.height - h), width: w, height: h };
}

// The common part of two rectangles, at least 1 × 1 pixel.
export function overlapOf(a: Rect, b: Rect): Rect {
  const p = normalised(a);
  const q = normalised(b);
  const x = Math.max(p.x, q.x);
  const y = Math.max(p.y, q.y);
  const width = Math.max(1, Math.min(p.x + p.width, q.x + q.width) - x);
  const height = Math.max(1, Math.min(p.y + p.height, q.y + q.height) - y);
  return { x, y, width, height };
}
