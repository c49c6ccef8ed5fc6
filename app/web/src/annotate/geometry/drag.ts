// How a handle drag reshapes the selection: every move is computed afresh from the list as it was when
// the drag began, so nothing drifts.

import { snapAngle } from './snap';
import { roundRectRadius } from './shapes';
import { handlePoint, type Direction, type HandleKind, type SelectionFrame } from './selection';
import { withRotation, type Annotation, type BoxAnnotation, type Point, type Rect } from './types';
import { add, centreOf, degrees, dist, normaliseDegrees, rotateAbout, sub } from './vec';

export interface DragRecord {
  list: readonly Annotation[];
  ids: ReadonlySet<string>;
  frame: SelectionFrame | null;
  // The selection's visible centre at the start: what scaling and turning go about.
  pivot: Point;
  start: Point;
  shift: boolean;
}

export const MIN_SCALE = 0.02;
export const MAX_SCALE = 50;

// Every point of the annotation moved by (dx, dy).
export function translateAnnotation<T extends Annotation>(a: T, dx: number, dy: number): T {
  return mapPoints(a, (p) => ({ x: p.x + dx, y: p.y + dy }));
}

function mapPoints<T extends Annotation>(a: T, f: (p: Point) => Point): T {
  const b = { ...a } as Annotation;
  switch (b.kind) {
    case 'arrow':
      b.start = f(b.start);
      b.end = f(b.end);
      if (b.via) b.via = f(b.via);
      break;
    case 'text':
    case 'marker':
    case 'stamp':
      b.position = f(b.position);
      break;
    case 'emoji':
      b.center = f(b.center);
      break;
    case 'pen':
      b.points = b.points.map(f);
      break;
    default: {
      const moved = f({ x: b.bounds.x, y: b.bounds.y });
      b.bounds = { ...b.bounds, x: moved.x, y: moved.y };
    }
  }
  return b as T;
}

const replaceMembers = (drag: DragRecord, change: (a: Annotation) => Annotation) =>
  drag.list.map((a) => (drag.ids.has(a.id) ? change(a) : a));

function placeBoxAbout(a: BoxAnnotation, centre: Point, width: number, height: number): BoxAnnotation {
  return { ...a, bounds: { x: centre.x - width / 2, y: centre.y - height / 2, width, height } };
}

const OPPOSITE: Record<Direction, Direction> = { nw: 'se', n: 's', ne: 'sw', e: 'w', se: 'nw', s: 'n', sw: 'ne', w: 'e' };

function resize(drag: DragRecord, h: Direction, point: Point): Annotation[] {
  const frame = drag.frame;
  if (!frame) return [...drag.list];
  const p = rotateAbout(point, frame.pivot, -frame.rotation);
  const box = frame.box;
  let left = box.x, top = box.y, right = box.x + box.width, bottom = box.y + box.height;
  const corner = h.length === 2;
  const member = drag.list.find((a) => drag.ids.has(a.id));
  const keepRatio = corner && (member?.kind === 'image' ? !drag.shift : drag.shift);
  let target = p;
  if (keepRatio && box.width !== 0 && box.height !== 0) {
    const anchor = handlePoint(box, OPPOSITE[h]);
    const from = sub(handlePoint(box, h), anchor);
    const fx = (p.x - anchor.x) / from.x;
    const fy = (p.y - anchor.y) / from.y;
    const k = Math.abs(fx) >= Math.abs(fy) ? fx : fy;
    target = { x: anchor.x + from.x * k, y: anchor.y + from.y * k };
  }
  if (h.includes('w')) left = target.x;
  if (h.includes('e')) right = target.x;
  if (h.includes('n')) top = target.y;
  if (h.includes('s')) bottom = target.y;
  const next: Rect = { x: Math.min(left, right), y: Math.min(top, bottom), width: Math.abs(right - left), height: Math.abs(bottom - top) };
  const centre = rotateAbout(centreOf(next), frame.pivot, frame.rotation);
  return replaceMembers(drag, (a) => {
    const placed = placeBoxAbout(a as BoxAnnotation, centre, next.width, next.height);
    if (placed.kind === 'rect' && (placed.cornerRadius ?? 0) > 0) {
      return { ...placed, cornerRadius: roundRectRadius(next.width, next.height, placed.stroke?.width ?? 0) };
    }
    return placed;
  });
}

// One member scaled by k about the pivot: its points move, its sizes grow, its stroke widths stay.
function scaleMember(a: Annotation, pivot: Point, k: number): Annotation {
  if (a.kind === 'redaction') return a;
  const about = (p: Point) => add(pivot, { x: (p.x - pivot.x) * k, y: (p.y - pivot.y) * k });
  switch (a.kind) {
    case 'arrow':
    case 'pen':
      return mapPoints(a, about);
    case 'text':
      return { ...a, position: about(a.position), size: a.size * k };
    case 'marker':
    case 'stamp':
      return { ...a, position: about(a.position), radius: a.radius * k };
    case 'emoji':
      return { ...a, center: about(a.center), size: a.size * k };
    default: {
      const placed = placeBoxAbout(a, about(centreOf(a.bounds)), a.bounds.width * k, a.bounds.height * k);
      return placed.kind === 'rect' && placed.cornerRadius !== undefined ? { ...placed, cornerRadius: placed.cornerRadius * k } : placed;
    }
  }
}

function turnMember(a: Annotation, pivot: Point, angle: number): Annotation {
  const turn = (p: Point) => rotateAbout(p, pivot, angle);
  const turned = (b: Annotation) => withRotation(b, normaliseDegrees(((b as { rotation?: number | null }).rotation ?? 0) + angle));
  switch (a.kind) {
    case 'redaction':
      return a;
    case 'arrow':
    case 'pen':
      return mapPoints(a, turn);
    case 'text':
    case 'marker':
    case 'stamp':
      return turned({ ...a, position: turn(a.position) });
    case 'emoji':
      return turned({ ...a, center: turn(a.center) });
    default:
      return turned(placeBoxAbout(a, turn(centreOf(a.bounds)), a.bounds.width, a.bounds.height));
  }
}

const angleAbout = (p: Point, c: Point) => degrees(Math.atan2(p.y - c.y, p.x - c.x));

function moveEnd(a: Annotation, which: 'start' | 'end', point: Point, shift: boolean): Annotation {
  if (a.kind !== 'arrow') return a;
  const fixed = which === 'start' ? a.end : a.start;
  const moved = shift ? snapAngle(fixed, point) : point;
  const next = which === 'start' ? { ...a, start: moved } : { ...a, end: moved };
  if (!a.via) return next;
  // The bend keeps its place relative to the chord: along and across it, as fractions of its length.
  const chord = sub(a.end, a.start);
  const length = Math.hypot(chord.x, chord.y);
  if (length < 1e-6) return next;
  const rel = sub(a.via, a.start);
  const along = (rel.x * chord.x + rel.y * chord.y) / (length * length);
  const across = (chord.x * rel.y - chord.y * rel.x) / (length * length);
  const c = sub(next.end, next.start);
  return { ...next, via: { x: next.start.x + along * c.x - across * c.y, y: next.start.y + along * c.y + across * c.x } };
}

export function applyHandleDrag(handle: HandleKind, drag: DragRecord, point: Point): Annotation[] {
  switch (handle.kind) {
    case 'resize':
      return resize(drag, handle.h, point);
    case 'scale': {
      const from = dist(drag.pivot, drag.start);
      if (from === 0) return [...drag.list];
      const k = Math.min(MAX_SCALE, Math.max(MIN_SCALE, dist(drag.pivot, point) / from));
      return replaceMembers(drag, (a) => scaleMember(a, drag.pivot, k));
    }
    case 'rotate': {
      let angle = angleAbout(point, drag.pivot) - angleAbout(drag.start, drag.pivot);
      if (drag.shift) {
        const members = drag.list.filter((a) => drag.ids.has(a.id));
        const base = members.length === 1 ? ((members[0] as { rotation?: number | null }).rotation ?? 0) : 0;
        angle = Math.round((base + angle) / 15) * 15 - base;
      }
      return replaceMembers(drag, (a) => turnMember(a, drag.pivot, angle));
    }
    case 'end':
      return replaceMembers(drag, (a) => moveEnd(a, handle.which, point, drag.shift));
    case 'bend':
      return replaceMembers(drag, (a) => (a.kind === 'arrow' ? { ...a, via: point } : a));
  }
}
