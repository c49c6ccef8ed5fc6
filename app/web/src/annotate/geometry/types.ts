// The annotation records as the page edits them, in picture pixels (y down, angles in degrees,
// clockwise on screen), with the small value types every geometry function shares.

export interface Point {
  x: number;
  y: number;
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Color {
  r: number;
  g: number;
  b: number;
  a: number;
}

export interface Stroke {
  color: Color;
  width: number;
}

export type StampSymbol = 'check' | 'cross' | 'heart' | 'star' | 'question' | 'exclamation' | 'info' | 'flag' | 'lock' | 'pause';

interface Base {
  id: string;
}

export interface ArrowAnnotation extends Base {
  kind: 'arrow';
  start: Point;
  end: Point;
  stroke: Stroke;
  via?: Point | null;
  head?: boolean;
  outline?: Color;
}

export interface RectAnnotation extends Base {
  kind: 'rect';
  bounds: Rect;
  stroke?: Stroke | null;
  fill?: Color | null;
  cornerRadius?: number;
  rotation?: number;
  outline?: Color;
}

export interface EllipseAnnotation extends Base {
  kind: 'ellipse';
  bounds: Rect;
  stroke?: Stroke | null;
  fill?: Color | null;
  rotation?: number;
  outline?: Color;
}

export interface TextAnnotation extends Base {
  kind: 'text';
  position: Point;
  content: string;
  color: Color;
  size: number;
  background?: Color | null;
  rotation?: number;
  outline?: Color;
}

export interface MarkerAnnotation extends Base {
  kind: 'marker';
  position: Point;
  number: number;
  color: Color;
  radius: number;
  rotation?: number;
  outline?: Color;
}

export interface StampAnnotation extends Base {
  kind: 'stamp';
  position: Point;
  symbol: StampSymbol;
  color: Color;
  radius: number;
  label?: string | null;
  rotation?: number;
  outline?: Color;
}

export interface EmojiAnnotation extends Base {
  kind: 'emoji';
  center: Point;
  size: number;
  glyph: string;
  rotation?: number;
  outline?: Color;
}

export interface HighlightAnnotation extends Base {
  kind: 'highlight';
  bounds: Rect;
  color: Color;
  rotation?: number;
  // A link note carries the address it leads to.
  link?: string | null;
}

export type RedactionMethod = 'solid' | 'pixelate' | 'erase';

export interface RedactionAnnotation extends Base {
  kind: 'redaction';
  bounds: Rect;
  method?: RedactionMethod;
  shape?: 'rect' | 'ellipse';
}

export interface ImageAnnotation extends Base {
  kind: 'image';
  bounds: Rect;
  src: string;
  rotation?: number | null;
  opacity?: number | null;
  outline?: Color | null;
}

export interface PenAnnotation extends Base {
  kind: 'pen';
  points: Point[];
  stroke: Stroke;
  highlighter?: boolean;
  outline?: Color;
}

export type Annotation =
  | ArrowAnnotation | RectAnnotation | EllipseAnnotation | TextAnnotation | MarkerAnnotation | StampAnnotation
  | EmojiAnnotation | HighlightAnnotation | RedactionAnnotation | ImageAnnotation | PenAnnotation;

export type BoxAnnotation = Extract<Annotation, { bounds: Rect }>;

// The width of a text in pixels at a size.
export type Measure = (text: string, size: number) => number;

export const estimateMeasure: Measure = (text, size) => [...text].length * size * 0.58;

export const isBoxKind = (a: Annotation): a is BoxAnnotation => 'bounds' in a;

export const isLinkNote = (a: Annotation) => a.kind === 'highlight' && typeof a.link === 'string' && a.link !== '';

export const ROTATABLE: ReadonlySet<Annotation['kind']> =
  new Set(['rect', 'ellipse', 'highlight', 'image', 'text', 'marker', 'stamp', 'emoji']);

export const rotationOf = (a: Annotation): number =>
  ROTATABLE.has(a.kind) ? Number((a as { rotation?: number | null }).rotation ?? 0) || 0 : 0;

// A rotation too small to matter is no rotation at all.
export function withRotation<T extends Annotation>(a: T, degrees: number): T {
  const copy = { ...a } as T & { rotation?: number };
  if (Math.abs(degrees) < 1e-9) delete copy.rotation;
  else copy.rotation = degrees;
  return copy;
}

// The stroke unit of a w × h picture, which the editor's style sizes multiply.
export const defaultStrokeUnit = (width: number, height: number) => Math.max(2, Math.round(Math.min(width, height) / 300));

let created = 0;

// A new annotation's id: "a", the time in milliseconds and a running count, both in base 36.
export const newAnnotationId = (now: number = Date.now()) => `a${now.toString(36)}${(created++).toString(36)}`;
