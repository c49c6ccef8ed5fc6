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
  // Set on a retyped line of a PDF page: the text it replaces, drawn over in the page's own look.
  line?: PdfLine | null;
}

// A line of a PDF page as it was before the user retyped it, in picture pixels.
export interface PdfLine {
  // The old text's area, padded.
  box: Rect;
  baseline: number;
  text: string;
  // A CSS font-family list, the page's own face first.
  family: string;
  bold: boolean;
  // CSS weight, 1 to 1000.
  weight: number;
  italic: boolean;
  // Extra space per character, as a fraction of the size.
  tracking: number;
  paper: Color;
}

// Where a link note leads: a web or mail address, or a 0-based page of the same PDF. A note that
// `replaces` a link of the page overrides it, or, `removed`, takes it away.
export interface LinkTarget {
  url?: string;
  page?: number;
  replaces?: string;
  removed?: boolean;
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
  // A link note carries where it leads instead of a colour of its own.
  link?: LinkTarget | null;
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

export const isLinkNote = (a: Annotation): a is HighlightAnnotation & { link: LinkTarget } =>
  a.kind === 'highlight' && typeof a.link === 'object' && a.link !== null;

export const isLineEdit = (a: Annotation): a is TextAnnotation & { line: PdfLine } =>
  a.kind === 'text' && typeof a.line === 'object' && a.line !== null;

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
