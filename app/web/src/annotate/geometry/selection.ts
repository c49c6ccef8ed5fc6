// The selection frame around the selected annotations, the point it scales and turns about, and its
// handles, with the handle under the pointer.

import { arrowCurve } from './arrow';
import { annotationBounds, pivotOf, rotatedBounds } from './bounds';
import { isBoxKind, ROTATABLE, rotationOf, type Annotation, type Measure, type Point, type Rect } from './types';
import { boxOf, centreOf, cornersOf, dist, rotateAbout } from './vec';

export interface SelectionFrame {
  box: Rect;
  pivot: Point;
  rotation: number;
}

export type Direction = 'nw' | 'n' | 'ne' | 'e' | 'se' | 's' | 'sw' | 'w';

export type HandleKind =
  | { kind: 'resize'; h: Direction }
  | { kind: 'scale'; h: Direction }
  | { kind: 'rotate' }
  | { kind: 'end'; which: 'start' | 'end' }
  | { kind: 'bend' };

export type Handle = HandleKind & { at: Point; cursor: string; round: boolean };

export function selectionFrame(selected: readonly Annotation[], measure: Measure): SelectionFrame | null {
  if (selected.length === 0 || (selected.length === 1 && selected[0].kind === 'arrow')) return null;
  if (selected.length === 1) {
    const a = selected[0];
    if (isBoxKind(a)) return { box: a.bounds, pivot: centreOf(a.bounds), rotation: rotationOf(a) };
    const box = annotationBounds(a, measure);
    return { box, pivot: ROTATABLE.has(a.kind) ? pivotOf(a, measure) : centreOf(box), rotation: rotationOf(a) };
  }
  const box = boxOf(selected.flatMap((a) => cornersOf(rotatedBounds(a, measure))));
  return { box, pivot: centreOf(box), rotation: 0 };
}

export function selectionPivot(selected: readonly Annotation[], measure: Measure): Point {
  const frame = selectionFrame(selected, measure);
  if (frame) return rotateAbout(centreOf(frame.box), frame.pivot, frame.rotation);
  return selected.length ? centreOf(rotatedBounds(selected[0], measure)) : { x: 0, y: 0 };
}

const DIRECTIONS: Record<Direction, [number, number]> = {
  nw: [0, 0], n: [0.5, 0], ne: [1, 0], e: [1, 0.5], se: [1, 1], s: [0.5, 1], sw: [0, 1], w: [0, 0.5],
};

export const handlePoint = (box: Rect, h: Direction): Point =>
  ({ x: box.x + DIRECTIONS[h][0] * box.width, y: box.y + DIRECTIONS[h][1] * box.height });

const RESIZE_CURSORS = ['ew-resize', 'nwse-resize', 'ns-resize', 'nesw-resize'];

function resizeCursor(h: Direction, rotation: number): string {
  const [fx, fy] = DIRECTIONS[h];
  const angle = (Math.atan2(fy - 0.5, fx - 0.5) * 180) / Math.PI + rotation;
  const folded = ((angle % 180) + 180) % 180;
  return RESIZE_CURSORS[Math.round(folded / 45) % 4];
}

export function selectionHandles(selected: readonly Annotation[], scale: number, measure: Measure): Handle[] {
  if (selected.length === 1 && selected[0].kind === 'arrow') {
    const a = selected[0];
    return [
      { kind: 'end', which: 'start', at: a.start, cursor: 'move', round: true },
      { kind: 'end', which: 'end', at: a.end, cursor: 'move', round: true },
      { kind: 'bend', at: a.via ?? arrowCurve(a.start, a.end).at(0.5), cursor: 'grab', round: true },
    ];
  }
  const frame = selectionFrame(selected, measure);
  if (!frame) return [];
  const turn = (p: Point) => rotateAbout(p, frame.pivot, frame.rotation);
  const single = selected.length === 1 && isBoxKind(selected[0]);
  const directions: Direction[] = single ? ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'] : ['nw', 'ne', 'se', 'sw'];
  const handles: Handle[] = directions.map((h) => ({
    kind: single ? 'resize' : 'scale', h, at: turn(handlePoint(frame.box, h)), cursor: resizeCursor(h, frame.rotation), round: false,
  }));
  if (!(selected.length === 1 && selected[0].kind === 'redaction')) {
    const top = handlePoint(frame.box, 'n');
    handles.push({ kind: 'rotate', at: turn({ x: top.x, y: top.y - 24 / scale }), cursor: 'grab', round: true });
  }
  return handles;
}

export function handleAt(handles: readonly Handle[], point: Point, scale: number): Handle | null {
  let best: Handle | null = null;
  let bestDistance = Infinity;
  for (const handle of handles) {
    const d = dist(handle.at, point);
    const reach = ((handle.round ? 5 : 4) + 6) / scale;
    if (d <= reach && d < bestDistance) {
      best = handle;
      bestDistance = d;
    }
  }
  return best;
}
