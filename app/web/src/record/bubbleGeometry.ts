// The camera bubble's geometry, in screen points: the window's frame, the round disc inset in it, and
// how zooming, dragging a corner or the rim, and moving with snapping change the frame.

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Point {
  x: number;
  y: number;
}

// Room around the disc for its border and shadow.
export const INSET = 16;
export const MIN_DISC = 96;
export const MAX_DISC = 640;
const DEFAULT_DISC = 180;
const EDGE_GAP = 24;
const SNAP_REACH = 14;
// How near the pointer must come to the rim or to a corner, in pixels.
export const GRIP = 10;

export const discOf = (f: Box): Box => ({ x: f.x + INSET, y: f.y + INSET, w: f.w - 2 * INSET, h: f.h - 2 * INSET });
export const frameOf = (d: Box): Box => ({ x: d.x - INSET, y: d.y - INSET, w: d.w + 2 * INSET, h: d.h + 2 * INSET });

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

// A 180-point disc 24 points from the area's left and bottom edges.
export const defaultFrame = (area: Box): Box =>
  frameOf({ x: area.x + EDGE_GAP, y: area.y + area.h - EDGE_GAP - DEFAULT_DISC, w: DEFAULT_DISC, h: DEFAULT_DISC });

// The factor one wheel step scales the disc by.
export function wheelFactor(deltaY: number, ctrl: boolean): number {
  const d = clamp(deltaY * (ctrl ? 3 : 1), -60, 60);
  return Math.exp(-d * 0.01);
}

// The frame with its disc scaled about its centre, kept within the disc limits: the smaller side at
// least MIN_DISC, the larger at most MAX_DISC, the lower bound winning when both cannot hold.
export function scaleFrame(frame: Box, factor: number): Box {
  if (!Number.isFinite(factor) || Math.abs(factor - 1) < 0.0001) return frame;
  const disc = discOf(frame);
  let f = Math.min(factor, MAX_DISC / Math.max(disc.w, disc.h));
  f = Math.max(f, MIN_DISC / Math.min(disc.w, disc.h));
  const w = disc.w * f;
  const h = disc.h * f;
  return frameOf({ x: disc.x + (disc.w - w) / 2, y: disc.y + (disc.h - h) / 2, w, h });
}

const centreOf = (b: Box): Point => ({ x: b.x + b.w / 2, y: b.y + b.h / 2 });

// Whether a point of the window (window coordinates) lies within GRIP of the disc's ellipse, measured
// along the ray from the centre.
export function onRim(frame: Box, p: Point): boolean {
  const disc = discOf({ ...frame, x: 0, y: 0 });
  const c = centreOf(disc);
  const dx = p.x - c.x;
  const dy = p.y - c.y;
  const distance = Math.hypot(dx, dy);
  const a = disc.w / 2;
  const b = disc.h / 2;
  if (distance === 0) return Math.min(a, b) <= GRIP;
  const rim = (a * b) / Math.hypot(b * (dx / distance), a * (dy / distance));
  return Math.abs(distance - rim) <= GRIP;
}

export type Corner = 'nw' | 'ne' | 'sw' | 'se';

// The corner of the disc's box within GRIP in both directions of a point of the window, if any.
export function cornerAt(frame: Box, p: Point): Corner | null {
  const disc = discOf({ ...frame, x: 0, y: 0 });
  for (const corner of ['nw', 'ne', 'sw', 'se'] as const) {
    const x = corner.endsWith('w') ? disc.x : disc.x + disc.w;
    const y = corner.startsWith('n') ? disc.y : disc.y + disc.h;
    if (Math.abs(p.x - x) <= GRIP && Math.abs(p.y - y) <= GRIP) return corner;
  }
  return null;
}

// Dragging a corner to a screen point: the opposite corner stays and each side follows the pointer
// within the limits; with Shift both take the larger.
export function cornerResize(start: Box, corner: Corner, p: Point, shift: boolean): Box {
  const disc = discOf(start);
  const fixedX = corner.endsWith('w') ? disc.x + disc.w : disc.x;
  const fixedY = corner.startsWith('n') ? disc.y + disc.h : disc.y;
  let w = clamp(Math.abs(p.x - fixedX), MIN_DISC, MAX_DISC);
  let h = clamp(Math.abs(p.y - fixedY), MIN_DISC, MAX_DISC);
  if (shift) w = h = Math.max(w, h);
  return frameOf({ x: corner.endsWith('w') ? fixedX - w : fixedX, y: corner.startsWith('n') ? fixedY - h : fixedY, w, h });
}

// Dragging the rim: the disc scales about its centre by how much farther from it the pointer is now
// than at the press; with Shift it becomes round.
export function rimResize(start: Box, pressDistance: number, distance: number, shift: boolean): Box {
  const base = shift ? squareAboutCentre(start) : start;
  return scaleFrame(base, distance / Math.max(pressDistance, 1));
}

function squareAboutCentre(frame: Box): Box {
  const disc = discOf(frame);
  const side = Math.max(disc.w, disc.h);
  return frameOf({ x: disc.x + (disc.w - side) / 2, y: disc.y + (disc.h - side) / 2, w: side, h: side });
}

// One axis of a move: the disc's start snaps to 24 points from either edge of the area, or its centre
// to the area's centre, when within 14 points; the nearest wins, the later of equals.
function snapAxis(start: number, size: number, areaStart: number, areaSize: number): number {
  const candidates = [areaStart + EDGE_GAP, areaStart + areaSize - EDGE_GAP - size, areaStart + (areaSize - size) / 2];
  let best = start;
  let bestDistance = SNAP_REACH;
  for (const c of candidates) {
    const d = Math.abs(c - start);
    if (d <= bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

// The frame moved to a new place, snapped within the recorded area.
export function snapMove(frame: Box, area: Box | null): Box {
  if (!area) return frame;
  const disc = discOf(frame);
  const inside = disc.x >= area.x && disc.y >= area.y && disc.x + disc.w <= area.x + area.w && disc.y + disc.h <= area.y + area.h;
  if (!inside) return frame;
  return frameOf({ ...disc, x: snapAxis(disc.x, disc.w, area.x, area.w), y: snapAxis(disc.y, disc.h, area.y, area.h) });
}

// The resize cursor for a direction from the centre, y downwards.
export function rimCursor(dx: number, dy: number): string {
  const degrees = ((Math.atan2(dy, dx) * 180) / Math.PI + 360) % 180;
  if (degrees <= 22.5) return 'ew-resize';
  if (degrees <= 67.5) return 'nwse-resize';
  if (degrees <= 112.5) return 'ns-resize';
  if (degrees <= 157.5) return 'nesw-resize';
  return 'ew-resize';
}

export function bubbleCursor(frame: Box, p: Point, selected: boolean, full: boolean): string {
  const corner = selected && !full ? cornerAt(frame, p) : null;
  if (corner) return corner === 'nw' || corner === 'se' ? 'nwse-resize' : 'nesw-resize';
  if (!full && onRim(frame, p)) {
    const c = centreOf(discOf({ ...frame, x: 0, y: 0 }));
    return rimCursor(p.x - c.x, p.y - c.y);
  }
  return 'grab';
}
