// Copies of annotations put somewhere new: fresh ids, an offset, and redactions kept on the picture
// (a redaction off the picture hides nothing).

import { rotatedBounds } from '../geometry/bounds';
import { translateAnnotation } from '../geometry/drag';
import { newAnnotationId, type Annotation, type Measure, type Point, type Rect } from '../geometry/types';
import { boxOf, centreOf, cornersOf } from '../geometry/vec';

export interface Size {
  width: number;
  height: number;
}

const shiftInto = (start: number, length: number, limit: number) => Math.max(0, Math.min(start, limit - length)) - start;

// A box shifted back onto the picture where it would leave it (a box larger than the picture keeps its top left on it).
export function shiftInside(box: Rect, size: Size): Point {
  return { x: shiftInto(box.x, box.width, size.width), y: shiftInto(box.y, box.height, size.height) };
}

export function clipToPicture(r: Rect, size: Size | null): Rect {
  if (!size) return r;
  const clamp = (v: number, limit: number) => Math.max(0, Math.min(limit, v));
  const x0 = clamp(r.x, size.width);
  const y0 = clamp(r.y, size.height);
  return { x: x0, y: y0, width: clamp(r.x + r.width, size.width) - x0, height: clamp(r.y + r.height, size.height) - y0 };
}

export function keepRedactionInside(a: Annotation, size: Size | null): Annotation {
  if (a.kind !== 'redaction' || !size) return a;
  const d = shiftInside(a.bounds, size);
  return d.x || d.y ? translateAnnotation(a, d.x, d.y) : a;
}

export const boundsOfAll = (list: readonly Annotation[], measure: Measure): Rect =>
  boxOf(list.flatMap((a) => cornersOf(rotatedBounds(a, measure))));

export function copiesMoved(list: readonly Annotation[], dx: number, dy: number, size: Size | null): Annotation[] {
  return list.map((a) => keepRedactionInside({ ...translateAnnotation(a, dx, dy), id: newAnnotationId() }, size));
}

// Moved by (dx, dy), unless that would put them wholly off the picture: then centred on `centre`.
export function pastedCopies(list: readonly Annotation[], offset: number, size: Size | null, centre: Point, measure: Measure): Annotation[] {
  const box = boundsOfAll(list, measure);
  const moved = { ...box, x: box.x + offset, y: box.y + offset };
  const off = size !== null && (moved.x > size.width || moved.y > size.height || moved.x + moved.width < 0 || moved.y + moved.height < 0);
  if (!off) return copiesMoved(list, offset, offset, size);
  const c = centreOf(box);
  return copiesMoved(list, centre.x - c.x, centre.y - c.y, size);
}
