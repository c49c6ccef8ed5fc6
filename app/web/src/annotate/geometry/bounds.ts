// How much room each annotation takes: its unturned box, the point it turns about, and the box of
// what is drawn once turned.

import { arrowOutline, arrowSamples } from './arrow';
import { stampLabelPill } from './shapes';
import { isBoxKind, rotationOf, type Annotation, type Measure, type Point, type Rect } from './types';
import { boxOf, centreOf, cornersOf, grow, rotateAbout, unite } from './vec';

const halfStroke = (stroke: { width: number } | null | undefined) => (stroke ? stroke.width / 2 : 0);

export function textBox(position: Point, content: string, size: number, measure: Measure): Rect {
  const lines = content.split('\n');
  const widest = Math.max(0, ...lines.map((line) => measure(line, size)));
  return { x: position.x, y: position.y, width: widest, height: lines.length * 1.25 * size };
}

export function annotationBounds(a: Annotation, measure: Measure): Rect {
  switch (a.kind) {
    case 'arrow': {
      if (a.head === false) return grow(boxOf(arrowSamples(a.start, a.end, a.via)), a.stroke.width / 2);
      const outline = arrowOutline(a.start, a.end, a.via, a.stroke.width);
      return boxOf(outline ?? [a.start, ...(a.via ? [a.via] : []), a.end]);
    }
    case 'rect':
    case 'ellipse':
      return grow(a.bounds, halfStroke(a.stroke));
    case 'highlight':
    case 'redaction':
    case 'image':
      return a.bounds;
    case 'text':
      return textBox(a.position, a.content, a.size, measure);
    case 'marker':
      return { x: a.position.x - a.radius, y: a.position.y - a.radius, width: 2 * a.radius, height: 2 * a.radius };
    case 'stamp': {
      const disc = { x: a.position.x - a.radius, y: a.position.y - a.radius, width: 2 * a.radius, height: 2 * a.radius };
      return a.label ? unite(disc, stampLabelPill(a.position, a.radius, measure(a.label, 0.62 * a.radius)).box) : disc;
    }
    case 'emoji':
      return { x: a.center.x - a.size / 2, y: a.center.y - a.size / 2, width: a.size, height: a.size };
    case 'pen':
      return grow(boxOf(a.points), a.stroke.width / 2);
  }
}

export function pivotOf(a: Annotation, measure: Measure): Point {
  switch (a.kind) {
    case 'text':
    case 'marker':
    case 'stamp':
      return a.position;
    case 'emoji':
      return a.center;
    default:
      return isBoxKind(a) ? centreOf(a.bounds) : centreOf(annotationBounds(a, measure));
  }
}

export function rotatedCorners(a: Annotation, measure: Measure): Point[] {
  const pivot = pivotOf(a, measure);
  const turn = rotationOf(a);
  return cornersOf(annotationBounds(a, measure)).map((p) => rotateAbout(p, pivot, turn));
}

export function rotatedBounds(a: Annotation, measure: Measure): Rect {
  return rotationOf(a) ? boxOf(rotatedCorners(a, measure)) : annotationBounds(a, measure);
}

export function guideBounds(a: Annotation, measure: Measure): Rect {
  return isBoxKind(a) ? a.bounds : annotationBounds(a, measure);
}
