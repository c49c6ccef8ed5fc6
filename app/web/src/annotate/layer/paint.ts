// What the layer paints, decided without a DOM: colours as CSS, the outline and shadow sizes of each
// kind, and which annotations are drawn in what order around a draft.

import { drawLayer, drawOrder } from '../geometry/hit';
import { isLinkNote, type Annotation, type Color } from '../geometry/types';

export const cssColour = (c: Color) => `rgba(${c.r},${c.g},${c.b},${(c.a / 255).toFixed(3)})`;
export const opaque = (c: Color) => `rgb(${c.r},${c.g},${c.b})`;

export const DEFAULT_OUTLINE: Color = { r: 255, g: 255, b: 255, a: 255 };

export interface Finish {
  // The outline's width on each side of the shape.
  outline: number;
  shadow: number;
}

// The outline and drop shadow sizes of an annotation, in picture pixels.
export function finishOf(a: Annotation): Finish {
  switch (a.kind) {
    case 'arrow':
      if (a.head !== false) return { outline: Math.max(1, 0.12 * a.stroke.width), shadow: Math.max(1, 0.12 * a.stroke.width) };
      return { outline: Math.max(1, 0.18 * a.stroke.width), shadow: Math.max(1, 0.12 * a.stroke.width) };
    case 'pen':
    case 'rect':
    case 'ellipse': {
      const w = a.kind === 'pen' ? a.stroke.width : a.stroke?.width ?? 0;
      return { outline: Math.max(1, 0.18 * w), shadow: Math.max(1, 0.12 * w) };
    }
    case 'marker':
    case 'stamp':
      return { outline: Math.max(1.5, 0.1 * a.radius), shadow: 0.08 * a.radius };
    case 'text':
      return { outline: 0.12 * a.size, shadow: 0.06 * a.size };
    case 'emoji':
      return { outline: Math.max(1.5, 0.05 * a.size), shadow: 0.04 * a.size };
    default:
      return { outline: 0, shadow: 0 };
  }
}

// Whether a kind throws a shadow at all once settled.
export function castsShadow(a: Annotation): boolean {
  switch (a.kind) {
    case 'highlight':
    case 'redaction':
    case 'image':
      return false;
    case 'pen':
      return !a.highlighter;
    case 'rect':
    case 'ellipse':
      return !!a.stroke || !!a.fill;
    case 'text':
      // A retyped PDF line is part of the page, not laid on it.
      return !a.line;
    default:
      return true;
  }
}

export interface LayerItem {
  annotation: Annotation;
  draft: boolean;
}

// The annotations in the order exports paint them, without the one open in the text editor and link
// notes. A redaction being drawn takes the place it will have once placed; any other draft goes on top.
export function layerItems(annotations: readonly Annotation[], draft: Annotation | null, editingId: string | null): LayerItem[] {
  const items: LayerItem[] = drawOrder(annotations.filter((a) => a.id !== editingId && !isLinkNote(a)))
    .map((annotation) => ({ annotation, draft: false }));
  if (!draft) return items;
  const drawn = { annotation: draft, draft: true };
  if (draft.kind !== 'redaction') return [...items, drawn];
  // A solid one goes after the last picture or redaction, the others after the last picture or pixelation.
  const layer = (draft.method ?? 'solid') === 'solid' ? 2 : 1;
  let at = 0;
  items.forEach((item, i) => {
    if (drawLayer(item.annotation) <= layer) at = i + 1;
  });
  return [...items.slice(0, at), drawn, ...items.slice(at)];
}
