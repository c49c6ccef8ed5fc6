// The size chooser's chips: which size the current annotation or tool is measured in, and the small
// picture that shows each of the five sizes in a 24-unit box.

import type { Annotation, Point, Rect } from '../annotate/geometry/types';
import { SIZE_KEYS, type PenVariant, type ShapeVariant, type SizeKey, type ToolId } from '../annotate/editor/style';
import { tKey } from '../i18n/tKey';

// The tool with the variants that decide what its size means.
export interface ToolChoice {
  tool: ToolId;
  shape: ShapeVariant;
  pen: PenVariant;
}

export type GlyphKind = 'arrow' | 'line' | 'stroke' | 'highlighter' | 'border' | 'text' | 'disc';

export interface SizeContext {
  label: string;
  glyph: GlyphKind;
}

const LINE_WIDTH = tKey('Line width');
const STROKE_WIDTH = tKey('Stroke width');
const BORDER_WIDTH = tKey('Border width');
const TEXT_SIZE = tKey('Text size');
const MARKER_SIZE = tKey('Marker size');

function annotationContext(a: Annotation): SizeContext | null {
  switch (a.kind) {
    case 'arrow': return { label: LINE_WIDTH, glyph: a.head === false ? 'line' : 'arrow' };
    case 'pen': return { label: STROKE_WIDTH, glyph: a.highlighter ? 'highlighter' : 'stroke' };
    case 'rect':
    case 'ellipse': return { label: BORDER_WIDTH, glyph: 'border' };
    case 'text': return { label: TEXT_SIZE, glyph: 'text' };
    case 'marker':
    case 'stamp': return { label: MARKER_SIZE, glyph: 'disc' };
    case 'emoji': return { label: tKey('Emoji size'), glyph: 'disc' };
    default: return null;
  }
}

function toolContext({ tool, shape, pen }: ToolChoice): SizeContext | null {
  switch (tool) {
    case 'arrow': return { label: LINE_WIDTH, glyph: 'arrow' };
    case 'text': return { label: TEXT_SIZE, glyph: 'text' };
    case 'marker':
    case 'stamp': return { label: MARKER_SIZE, glyph: 'disc' };
    case 'pen': return { label: STROKE_WIDTH, glyph: pen === 'highlighter' ? 'highlighter' : 'stroke' };
    case 'shape':
      if (shape === 'highlightBox') return null;
      return shape === 'line' ? { label: LINE_WIDTH, glyph: 'line' } : { label: BORDER_WIDTH, glyph: 'border' };
    default: return null;
  }
}

// What the size chooser sizes, or null when there is nothing to size and the chooser is off.
export function sizeContext(selected: Annotation | null, tool: ToolChoice): SizeContext | null {
  return selected ? annotationContext(selected) : toolContext(tool);
}

export const GLYPH_BOX = 24;

const BY_SIZE: Readonly<Record<'line' | 'stroke' | 'border' | 'highlighter' | 'text' | 'disc', readonly number[]>> = {
  line: [1.1, 1.9, 2.8, 3.9, 5.2],
  stroke: [0.9, 1.6, 2.6, 3.7, 5],
  border: [1, 1.8, 2.6, 3.6, 4.8],
  highlighter: [2, 3.4, 5, 6.8, 8.8],
  text: [0.42, 0.56, 0.7, 0.85, 1],
  disc: [2.4, 3.9, 5.6, 7.7, 10],
};

const BORDER_RADIUS = 3.5;
const HIGHLIGHTER_OPACITY = 0.5;
// The diagonal an arrow or line runs along, and the length of the arrow's barbs.
const LINE_FROM: Point = { x: 5, y: 19 };
const LINE_TO: Point = { x: 19, y: 5 };
const BARB = 5;

export type Glyph =
  | { kind: 'line'; width: number; from: Point; to: Point; barbs: null | [Point, Point] }
  | { kind: 'stroke'; width: number }
  | { kind: 'highlighter'; width: number; opacity: number }
  | { kind: 'border'; width: number; rect: Rect; radius: number }
  | { kind: 'text'; scale: number }
  | { kind: 'disc'; radius: number };

function arrowBarbs(): [Point, Point] {
  const angle = Math.atan2(LINE_TO.y - LINE_FROM.y, LINE_TO.x - LINE_FROM.x);
  const barb = (turn: number): Point => ({
    x: LINE_TO.x - BARB * Math.cos(angle + turn),
    y: LINE_TO.y - BARB * Math.sin(angle + turn),
  });
  return [barb(Math.PI / 6), barb(-Math.PI / 6)];
}

export function sizeGlyph(kind: GlyphKind, size: SizeKey): Glyph {
  const step = SIZE_KEYS.indexOf(size);
  switch (kind) {
    case 'arrow':
    case 'line':
      return { kind: 'line', width: BY_SIZE.line[step], from: LINE_FROM, to: LINE_TO, barbs: kind === 'arrow' ? arrowBarbs() : null };
    case 'stroke': return { kind, width: BY_SIZE.stroke[step] };
    case 'highlighter': return { kind, width: BY_SIZE.highlighter[step], opacity: HIGHLIGHTER_OPACITY };
    case 'border': {
      const width = BY_SIZE.border[step];
      // Half the stroke lies outside the path, so the path is inset by it to keep the whole ring in the box.
      const inset = width / 2;
      return { kind, width, rect: { x: inset, y: inset, width: GLYPH_BOX - width, height: GLYPH_BOX - width }, radius: BORDER_RADIUS };
    }
    case 'text': return { kind, scale: BY_SIZE.text[step] };
    case 'disc': return { kind, radius: BY_SIZE.disc[step] };
  }
}
