// What a drawing tool makes of a drag: the annotation from the press to the pointer in the current
// style, or nothing when it has no size yet.

import { rectFromPoints, roundRectRadius } from '../geometry/shapes';
import { snapAngle, snapRatio } from '../geometry/snap';
import type { Annotation, Color, Point } from '../geometry/types';
import { dist } from '../geometry/vec';
import { HIGHLIGHT_ALPHA } from './restyle';
import { dimension } from './sizes';
import { clipToPicture, type Size } from './placement';
import type { ToolStyle } from './style';

export type DrawingTool = 'arrow' | 'shape' | 'pen' | 'redact';

export interface Stroke {
  tool: DrawingTool;
  id: string;
  style: ToolStyle;
  unit: number;
  // Every pointer position from the press on.
  points: readonly Point[];
  shift: boolean;
  picture: Size | null;
  // In the recording overlay redactions are solid: the live picture under them cannot be pixelated.
  live: boolean;
}

const opaque = (c: Color): Color => ({ ...c, a: 255 });
const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));


// Shift: a snapped box whose start is on the picture and whose end is pulled back along the drag onto it.
function snappedInside(start: Point, end: Point, size: Size | null): [Point, Point] {
  if (!size) return [start, snapRatio(start, end)];
  const a = { x: clamp(start.x, 0, size.width), y: clamp(start.y, 0, size.height) };
  const b = snapRatio(a, end);
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const room = (d: number, from: number, limit: number) => (d > 0 ? (limit - from) / d : d < 0 ? -from / d : Infinity);
  const k = Math.min(1, room(dx, a.x, size.width), room(dy, a.y, size.height));
  return [a, { x: a.x + k * dx, y: a.y + k * dy }];
}

export function drawn(s: Stroke): Annotation {
  const start = s.points[0];
  const last = s.points[s.points.length - 1];
  const { style, unit, id } = s;
  const d = (kind: Parameters<typeof dimension>[0]) => dimension(kind, style.size, unit);
  switch (s.tool) {
    case 'arrow':
      return { id, kind: 'arrow', start, end: s.shift ? snapAngle(start, last) : last, stroke: { color: style.color, width: d('arrow') }, outline: style.outline };
    case 'pen':
      return style.pen === 'highlighter'
        ? { id, kind: 'pen', points: [...s.points], stroke: { color: { ...style.color, a: HIGHLIGHT_ALPHA }, width: d('highlighter') }, highlighter: true }
        : { id, kind: 'pen', points: [...s.points], stroke: { color: style.color, width: d('pen') }, outline: style.outline };
    case 'redact': {
      const [a, b] = s.shift ? snappedInside(start, last, s.picture) : [start, last];
      const round = style.redact === 'round' || style.redact === 'eraseRound';
      const method = s.live ? 'solid' : style.redact === 'erase' || style.redact === 'eraseRound' ? 'erase' : 'pixelate';
      return { id, kind: 'redaction', bounds: clipToPicture(rectFromPoints(a, b), s.picture), method, shape: round ? 'ellipse' : 'rect' };
    }
    case 'shape': {
      if (style.shape === 'line') {
        return { id, kind: 'arrow', start, end: s.shift ? snapAngle(start, last) : last, head: false, stroke: { color: style.color, width: d('line') }, outline: style.outline };
      }
      const bounds = rectFromPoints(start, s.shift ? snapRatio(start, last) : last);
      if (style.shape === 'highlightBox') return { id, kind: 'highlight', bounds, color: { ...style.color, a: HIGHLIGHT_ALPHA } };
      const stroke = { color: style.color, width: d('stroke') };
      const fill = style.shapeFill ? opaque(style.color) : null;
      if (style.shape === 'ellipse') return { id, kind: 'ellipse', bounds, stroke, fill, outline: style.outline };
      const corner = style.shape === 'roundRect' ? { cornerRadius: roundRectRadius(bounds.width, bounds.height, stroke.width) } : {};
      return { id, kind: 'rect', bounds, stroke, fill, ...corner, outline: style.outline };
    }
  }
}

export function hasSize(a: Annotation): boolean {
  switch (a.kind) {
    case 'arrow':
      return dist(a.start, a.end) >= 1;
    case 'pen':
      return a.points.length >= 2;
    case 'rect':
    case 'ellipse':
    case 'highlight':
    case 'redaction':
    case 'image':
      return a.bounds.width >= 1 && a.bounds.height >= 1;
    default:
      return true;
  }
}
