// Smart guides: while a selection is moved, resized or scaled, its sides and middle lines snap to those
// of the other annotations and to the picture's (or crop's) centre lines, and the lines it meets are
// shown. Distances are picture pixels; the caller turns the 6 screen pixel threshold into them.

import { guideBounds, rotatedBounds } from './bounds';
import { MAX_SCALE, MIN_SCALE } from './drag';
import type { Direction } from './selection';
import { rotationOf, type Annotation, type Measure, type Point, type Rect } from './types';
import { boxOf, cornersOf } from './vec';

export interface GuideTarget {
  box: Rect;
  // The target offers lines on this axis alone.
  only?: 'x' | 'y';
}

export interface Guide {
  // "x": a vertical line at x = `at`; "y": a horizontal one.
  axis: 'x' | 'y';
  at: number;
  from: number;
  to: number;
}

type Axis = 'x' | 'y';

const GUIDED: ReadonlySet<Annotation['kind']> = new Set(['text', 'rect', 'ellipse', 'marker', 'stamp', 'emoji']);
const guided = (a: Annotation) => GUIDED.has(a.kind) && !rotationOf(a);

// Start, middle and end of a box along an axis.
const linesOf = (box: Rect, axis: Axis): number[] =>
  axis === 'x' ? [box.x, box.x + box.width / 2, box.x + box.width] : [box.y, box.y + box.height / 2, box.y + box.height];

const targetLines = (targets: readonly GuideTarget[], axis: Axis) => targets.flatMap((t) => (t.only && t.only !== axis ? [] : linesOf(t.box, axis)));

export function guideTargets(list: readonly Annotation[], selectedIds: ReadonlySet<string>, area: Rect, measure: Measure): GuideTarget[] {
  const selected = list.filter((a) => selectedIds.has(a.id));
  const others = selected.length > 0 && selected.every(guided)
    ? list.filter((a) => !selectedIds.has(a.id) && guided(a)).map((a) => ({ box: guideBounds(a, measure) }))
    : [];
  // The area's centre lines, each on its own axis only.
  const centre: GuideTarget[] = [
    { box: { x: area.x + area.width / 2, y: area.y, width: 0, height: area.height }, only: 'x' },
    { box: { x: area.x, y: area.y + area.height / 2, width: area.width, height: 0 }, only: 'y' },
  ];
  return [...others, ...centre];
}

export function movingBox(selected: readonly Annotation[], measure: Measure): Rect {
  return boxOf(selected.flatMap((a) => cornersOf(rotationOf(a) ? rotatedBounds(a, measure) : guideBounds(a, measure))));
}

// The smallest offset within the threshold that puts one of `lines` on a target line; 0 when none.
function nearestOffset(lines: readonly number[], targets: readonly number[], threshold: number): number {
  let best: number | null = null;
  for (const line of lines) {
    for (const target of targets) {
      const offset = target - line;
      if (Math.abs(offset) <= threshold && (best === null || Math.abs(offset) < Math.abs(best))) best = offset;
    }
  }
  return best ?? 0;
}

export function snapMove(box: Rect, dx: number, dy: number, targets: readonly GuideTarget[], threshold: number): { dx: number; dy: number } {
  const moved = { ...box, x: box.x + dx, y: box.y + dy };
  return {
    dx: dx + nearestOffset(linesOf(moved, 'x'), targetLines(targets, 'x'), threshold),
    dy: dy + nearestOffset(linesOf(moved, 'y'), targetLines(targets, 'y'), threshold),
  };
}

export function snapResize(handle: Direction, point: Point, targets: readonly GuideTarget[], threshold: number): Point {
  const snap = (value: number, axis: Axis) => value + nearestOffset([value], targetLines(targets, axis), threshold);
  return {
    x: handle.includes('e') || handle.includes('w') ? snap(point.x, 'x') : point.x,
    y: handle.includes('n') || handle.includes('s') ? snap(point.y, 'y') : point.y,
  };
}

// The factor that puts a side of the box, scaled about the pivot, exactly on the nearest target line
// within the threshold; the factor itself when none is in reach or the winner lies outside the limits.
export function snapScale(box: Rect, pivot: Point, factor: number, targets: readonly GuideTarget[], threshold: number): number {
  let best: { factor: number; distance: number } | null = null;
  for (const axis of ['x', 'y'] as const) {
    const centre = axis === 'x' ? pivot.x : pivot.y;
    const sides = axis === 'x' ? [box.x, box.x + box.width] : [box.y, box.y + box.height];
    for (const side of sides) {
      if (side === centre) continue;
      const scaled = centre + (side - centre) * factor;
      for (const line of targetLines(targets, axis)) {
        const distance = Math.abs(line - scaled);
        const proposal = (line - centre) / (side - centre);
        if (distance <= threshold && proposal > 0 && (!best || distance < best.distance)) best = { factor: proposal, distance };
      }
    }
  }
  return best && best.factor >= MIN_SCALE && best.factor <= MAX_SCALE ? best.factor : factor;
}

const same = (a: number, b: number) => Math.abs(a - b) <= 1e-6 * Math.max(1, Math.abs(a), Math.abs(b));

// The guides the final box meets; `sides` keeps only the lines a resize moved (by their index: 0 start,
// 1 middle, 2 end).
export function guidesFor(box: Rect, targets: readonly GuideTarget[], sides?: { x: number[]; y: number[] }): Guide[] {
  const guides: Guide[] = [];
  for (const axis of ['x', 'y'] as const) {
    const other: Axis = axis === 'x' ? 'y' : 'x';
    linesOf(box, axis).forEach((at, index) => {
      if (sides && !sides[axis].includes(index)) return;
      const meeting = targets.filter((t) => (!t.only || t.only === axis) && linesOf(t.box, axis).some((line) => same(line, at)));
      if (meeting.length === 0) return;
      const extents = [box, ...meeting.map((t) => t.box)].flatMap((b) => [linesOf(b, other)[0], linesOf(b, other)[2]]);
      guides.push({ axis, at, from: Math.min(...extents), to: Math.max(...extents) });
    });
  }
  return guides;
}
