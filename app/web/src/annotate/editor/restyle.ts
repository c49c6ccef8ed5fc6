// A style change applied to annotations that are already drawn, and the style read back from one.

import { t } from '../../i18n';
import { roundRectRadius } from '../geometry/shapes';
import { isLinkNote, type Annotation, type Color } from '../geometry/types';
import { dimension, sizeKeyOf } from './sizes';
import { STAMPS, type ShapeVariant, type ToolStyle } from './style';

export const HIGHLIGHT_ALPHA = 115;

const withAlpha = (c: Color, a: number): Color => ({ ...c, a });
const sameColour = (a: Color, b: Color) => a.r === b.r && a.g === b.g && a.b === b.b && a.a === b.a;

function recoloured(a: Annotation, color: Color): Annotation {
  switch (a.kind) {
    case 'arrow':
      return { ...a, stroke: { ...a.stroke, color } };
    case 'pen':
      return { ...a, stroke: { ...a.stroke, color: a.highlighter ? withAlpha(color, a.stroke.color.a) : color } };
    case 'rect':
    case 'ellipse':
      return { ...a, stroke: a.stroke ? { ...a.stroke, color } : a.stroke, fill: a.fill ? color : a.fill };
    case 'text':
    case 'marker':
      return { ...a, color };
    case 'highlight':
      return { ...a, color: withAlpha(color, a.color.a) };
    case 'stamp': {
      const stamp = STAMPS.find((s) => sameColour(s.color, color));
      if (!stamp) return { ...a, color };
      const known = !!a.label && STAMPS.some((s) => a.label === s.label || a.label === t(s.label));
      return { ...a, color, symbol: stamp.symbol, label: known ? t(stamp.label) : a.label };
    }
    default:
      return a;
  }
}

function resized(a: Annotation, style: ToolStyle, unit: number): Annotation {
  const d = (kind: Parameters<typeof dimension>[0]) => dimension(kind, style.size, unit);
  switch (a.kind) {
    case 'arrow':
      return { ...a, stroke: { ...a.stroke, width: d(a.head === false ? 'line' : 'arrow') } };
    case 'rect':
    case 'ellipse': {
      if (!a.stroke) return a;
      const next = { ...a, stroke: { ...a.stroke, width: d('stroke') } };
      return next.kind === 'rect' && (next.cornerRadius ?? 0) > 0
        ? { ...next, cornerRadius: roundRectRadius(next.bounds.width, next.bounds.height, d('stroke')) }
        : next;
    }
    case 'pen':
      return { ...a, stroke: { ...a.stroke, width: d(a.highlighter ? 'highlighter' : 'pen') } };
    case 'text':
      return { ...a, size: d('text') };
    case 'marker':
    case 'stamp':
      return { ...a, radius: d(a.kind) };
    case 'emoji':
      return { ...a, size: d('emoji') };
    default:
      return a;
  }
}

function outlined(a: Annotation, outline: Color): Annotation {
  if (a.kind === 'highlight' || a.kind === 'redaction' || a.kind === 'image' || (a.kind === 'pen' && a.highlighter)) return a;
  return { ...a, outline };
}

function filled(a: Annotation, fill: boolean): Annotation {
  if (a.kind !== 'rect' && a.kind !== 'ellipse') return a;
  if (fill) return { ...a, fill: a.fill ?? (a.stroke ? withAlpha(a.stroke.color, 255) : null) };
  return a.stroke ? { ...a, fill: null } : a;
}

function reshaped(a: Annotation, shape: ShapeVariant, unit: number, size: ToolStyle['size']): Annotation {
  if (shape === 'line' || isLinkNote(a)) return a;
  if (a.kind !== 'rect' && a.kind !== 'ellipse' && a.kind !== 'highlight') return a;
  const { id, bounds } = a;
  const rotation = a.rotation ? { rotation: a.rotation } : {};
  const current: ShapeVariant = a.kind === 'highlight' ? 'highlightBox' : a.kind === 'ellipse' ? 'ellipse' : (a.cornerRadius ?? 0) > 0 ? 'roundRect' : 'rect';
  if (current === shape) return a;
  if (shape === 'highlightBox') {
    const from = a.kind === 'highlight' ? a.color : a.stroke?.color ?? a.fill ?? { r: 0, g: 0, b: 0, a: 255 };
    return { id, kind: 'highlight', bounds, color: withAlpha(from, HIGHLIGHT_ALPHA), ...rotation };
  }
  const drawn = a.kind === 'highlight'
    ? { stroke: { color: withAlpha(a.color, 255), width: dimension('stroke', size, unit) }, fill: null }
    : { stroke: a.stroke, fill: a.fill, ...(a.outline ? { outline: a.outline } : {}) };
  if (shape === 'ellipse') return { id, kind: 'ellipse', bounds, ...drawn, ...rotation };
  const cornerRadius = shape === 'roundRect' ? roundRectRadius(bounds.width, bounds.height, drawn.stroke?.width ?? 0) : 0;
  return { id, kind: 'rect', bounds, ...drawn, ...(cornerRadius ? { cornerRadius } : {}), ...rotation };
}

// The annotation as the changed fields of the style would draw it; untouched when none applies.
export function restyle(a: Annotation, patch: Partial<ToolStyle>, style: ToolStyle, unit: number): Annotation {
  let next = a;
  if (patch.shape !== undefined) next = reshaped(next, patch.shape, unit, style.size);
  if (patch.color !== undefined) next = recoloured(next, patch.color);
  if (patch.size !== undefined) next = resized(next, style, unit);
  if (patch.outline !== undefined) next = outlined(next, patch.outline);
  if (patch.shapeFill !== undefined) next = filled(next, patch.shapeFill);
  return next;
}

function variantOf(a: Annotation): Partial<ToolStyle> {
  switch (a.kind) {
    case 'rect':
      return { shape: (a.cornerRadius ?? 0) > 0 ? 'roundRect' : 'rect', shapeFill: !!a.fill };
    case 'ellipse':
      return { shape: 'ellipse', shapeFill: !!a.fill };
    case 'highlight':
      return { shape: 'highlightBox' };
    case 'arrow':
      return a.head === false ? { shape: 'line' } : {};
    case 'pen':
      return { pen: a.highlighter ? 'highlighter' : 'pen' };
    case 'redaction': {
      const round = a.shape === 'ellipse';
      return { redact: a.method === 'erase' ? (round ? 'eraseRound' : 'erase') : round ? 'round' : 'pixelate' };
    }
    default:
      return {};
  }
}

function colourOf(a: Annotation): Color | null {
  switch (a.kind) {
    case 'arrow':
    case 'pen':
      return withAlpha(a.stroke.color, 255);
    case 'rect':
    case 'ellipse':
      return a.stroke?.color ?? a.fill ?? null;
    case 'text':
    case 'marker':
    case 'stamp':
      return a.color;
    case 'highlight':
      return withAlpha(a.color, 255);
    default:
      return null;
  }
}

// The style that would draw the annotation: colour, fill, outline, size and variant, over `base`.
export function styleOf(a: Annotation, base: ToolStyle, unit: number): ToolStyle {
  const color = colourOf(a);
  const size = sizeKeyOf(a, unit);
  const outline = 'outline' in a && a.outline ? a.outline : null;
  return { ...base, ...variantOf(a), ...(color ? { color } : {}), ...(size ? { size } : {}), ...(outline ? { outline } : {}) };
}
