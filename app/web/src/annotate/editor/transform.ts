// Scaling and turning the selected annotations about a pivot, as a handle drag of the same amount
// would: one rule for the context menu's turns, the scale commands and touch gestures.

import { applyHandleDrag, MAX_SCALE, MIN_SCALE } from '../geometry/drag';
import type { Annotation, Point } from '../geometry/types';

const REACH = 100;

export function scaledAndTurned(list: readonly Annotation[], ids: ReadonlySet<string>, pivot: Point, factor: number, degrees: number): Annotation[] {
  const start = { x: pivot.x + REACH, y: pivot.y };
  const k = Math.min(MAX_SCALE, Math.max(MIN_SCALE, factor));
  const scaled = k === 1 ? [...list] : applyHandleDrag({ kind: 'scale', h: 'se' }, { list, ids, frame: null, pivot, start, shift: false }, { x: pivot.x + REACH * k, y: pivot.y });
  if (!degrees) return scaled;
  const r = (degrees * Math.PI) / 180;
  const to = { x: pivot.x + REACH * Math.cos(r), y: pivot.y + REACH * Math.sin(r) };
  return applyHandleDrag({ kind: 'rotate' }, { list: scaled, ids, frame: null, pivot, start, shift: false }, to);
}
