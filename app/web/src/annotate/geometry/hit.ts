// Which annotation the pointer touches, which ones a marquee catches, and the order they are drawn in.

import { arrowSamples } from './arrow';
import { annotationBounds, pivotOf, rotatedBounds } from './bounds';
import { stampLabelPill } from './shapes';
import { isLinkNote, rotationOf, type Annotation, type Measure, type Point, type Rect } from './types';
import { dist, grow, inside, normalised, rotateAbout, segmentDistance } from './vec';

const nearPolyline = (p: Point, points: readonly Point[], reach: number) =>
  points.length === 1 ? dist(p, points[0]) <= reach : points.some((q, i) => i > 0 && segmentDistance(p, points[i - 1], q) <= reach);

// Distance to a rectangle's border: outside, to the rectangle; inside, to its nearest edge.
function borderDistance(p: Point, r: Rect): number {
  const dx = Math.max(r.x - p.x, 0, p.x - (r.x + r.width));
  const dy = Math.max(r.y - p.y, 0, p.y - (r.y + r.height));
  if (dx > 0 || dy > 0) return Math.hypot(dx, dy);
  return Math.min(p.x - r.x, r.x + r.width - p.x, p.y - r.y, r.y + r.height - p.y);
}

export function hitTest(a: Annotation, point: Point, tolerance: number, measure: Measure): boolean {
  if (isLinkNote(a)) return false;
  const p = rotationOf(a) ? rotateAbout(point, pivotOf(a, measure), -rotationOf(a)) : point;
  const t = tolerance;
  switch (a.kind) {
    case 'arrow': {
      const reach = (a.head === false ? a.stroke.width / 2 : 0.75 * a.stroke.width) + t;
      return nearPolyline(p, arrowSamples(a.start, a.end, a.via), reach);
    }
    case 'rect': {
      const box = normalised(a.bounds);
      if (a.fill) return inside(p, grow(box, t));
      const w = a.stroke?.width ?? 0;
      return borderDistance(p, box) <= w / 2 + t && inside(p, grow(box, t + w));
    }
    case 'ellipse': {
      const box = normalised(a.bounds);
      const rx = box.width / 2;
      const ry = box.height / 2;
      if (rx < 1e-6 || ry < 1e-6) return inside(p, grow(box, t));
      const s = Math.hypot((p.x - box.x - rx) / rx, (p.y - box.y - ry) / ry);
      if (a.fill && s <= 1) return true;
      return Math.abs(s - 1) * Math.min(rx, ry) <= (a.stroke?.width ?? 0) / 2 + t;
    }
    case 'highlight':
    case 'redaction':
    case 'image':
      return inside(p, grow(normalised(a.bounds), t));
    case 'text':
    case 'marker':
    case 'emoji':
      return inside(p, grow(annotationBounds(a, measure), t));
    case 'stamp':
      return dist(p, a.position) <= a.radius + t
        || (!!a.label && inside(p, grow(stampLabelPill(a.position, a.radius, measure(a.label, 0.62 * a.radius)).box, t)));
    case 'pen':
      return nearPolyline(p, a.points, a.stroke.width / 2 + t);
  }
}

// Shapes drawn over a pasted picture or a redaction are found before it, whatever the list order.
export function topmostHit(list: readonly Annotation[], point: Point, tolerance: number, measure: Measure): Annotation | null {
  const passes: Array<(a: Annotation) => boolean> = [
    (a) => a.kind !== 'redaction' && a.kind !== 'image', (a) => a.kind === 'redaction', (a) => a.kind === 'image',
  ];
  for (const pass of passes) {
    for (let i = list.length - 1; i >= 0; i--) {
      if (pass(list[i]) && hitTest(list[i], point, tolerance, measure)) return list[i];
    }
  }
  return null;
}

export function marqueeHits(list: readonly Annotation[], rect: Rect, measure: Measure): string[] {
  const r = normalised(rect);
  return list.filter((a) => {
    if (isLinkNote(a)) return false;
    const b = rotatedBounds(a, measure);
    return b.x <= r.x + r.width && r.x <= b.x + b.width && b.y <= r.y + r.height && r.y <= b.y + b.height;
  }).map((a) => a.id);
}

// Pictures under pixelations under the other redactions under everything else, as exports paint them.
export function drawLayer(a: Annotation): number {
  if (a.kind === 'image') return 0;
  if (a.kind === 'redaction') return a.method === 'pixelate' ? 1 : 2;
  return 3;
}

export function drawOrder<T extends Annotation>(list: readonly T[]): T[] {
  return list.map((a, i) => ({ a, i })).sort((p, q) => drawLayer(p.a) - drawLayer(q.a) || p.i - q.i).map(({ a }) => a);
}
