// Annotations as text on the system clipboard: a type line, then the JSON array of the records. Reading
// it back trusts nothing: only records of a known kind with the points they need are taken, and a
// picture only when it is carried inside the text as PNG data (never a file or address it names).
// Each record is rebuilt from the fields its kind allows, so a malformed style or a planted link
// never reaches the drawing code.

import { isLinkNote, type Annotation, type Color, type Point, type Rect, type StampSymbol, type Stroke } from '../geometry/types';

export const CLIPBOARD_PREFIX = 'application/x-lorvane-annotations;v=1';

export function clipboardText(list: readonly Annotation[]): string {
  return `${CLIPBOARD_PREFIX}\n${JSON.stringify(list.filter((a) => !isLinkNote(a)))}`;
}

// Far beyond any picture: a coordinate this large only overflows once moved or scaled.
const COORDINATE_LIMIT = 1e7;

// A reader gives the value rebuilt from its own fields only, or BAD. Rebuilding, not just checking,
// keeps stray fields (a link, say) from riding along into the document.
const BAD = Symbol('bad');
type Reader<T> = (v: unknown) => T | typeof BAD;

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const readNumber: Reader<number> = (v) => (typeof v === 'number' && Math.abs(v) <= COORDINATE_LIMIT ? v : BAD);
const readString: Reader<string> = (v) => (typeof v === 'string' ? v : BAD);
const readBoolean: Reader<boolean> = (v) => (typeof v === 'boolean' ? v : BAD);
const readOpacity: Reader<number> = (v) => (typeof v === 'number' && v >= 0 && v <= 1 ? v : BAD);
const readOneOf = <T extends string>(values: readonly T[]): Reader<T> => (v) => (values.includes(v as T) ? (v as T) : BAD);
const orNull = <T>(read: Reader<T>): Reader<T | null> => (v) => (v === null ? null : read(v));

function readFields<T>(fields: Record<string, Reader<unknown>>): Reader<T> {
  return (v) => {
    if (!isRecord(v)) return BAD;
    const out: Record<string, unknown> = {};
    for (const [name, read] of Object.entries(fields)) {
      const value = read(v[name]);
      if (value === BAD) return BAD;
      out[name] = value;
    }
    return out as T;
  };
}

const readPoint = readFields<Point>({ x: readNumber, y: readNumber });
const readRect = readFields<Rect>({ x: readNumber, y: readNumber, width: readNumber, height: readNumber });
const readColor = readFields<Color>({ r: readNumber, g: readNumber, b: readNumber, a: readNumber });
const readStroke = readFields<Stroke>({ color: readColor, width: readNumber });
const readPoints: Reader<Point[]> = (v) => {
  if (!Array.isArray(v) || !v.length) return BAD;
  const points = v.map(readPoint);
  return points.some((p) => p === BAD) ? BAD : (points as Point[]);
};

export const PNG_DATA_PREFIX = 'data:image/png;base64,';
export const isPngData = (src: unknown) =>
  typeof src === 'string' && src.startsWith(PNG_DATA_PREFIX) && /^[A-Za-z0-9+/]+={0,2}$/.test(src.slice(PNG_DATA_PREFIX.length));
const readPngData: Reader<string> = (v) => (isPngData(v) ? (v as string) : BAD);

const STAMP_SYMBOLS: readonly StampSymbol[] = ['check', 'cross', 'heart', 'star', 'question', 'exclamation', 'info', 'flag', 'lock', 'pause'];

interface Fields {
  needed: Record<string, Reader<unknown>>;
  optional: Record<string, Reader<unknown>>;
}

// What each kind may carry; anything else in a pasted record is left behind.
const KINDS: Record<Annotation['kind'], Fields> = {
  arrow: { needed: { start: readPoint, end: readPoint, stroke: readStroke }, optional: { via: orNull(readPoint), head: readBoolean, outline: readColor } },
  rect: { needed: { bounds: readRect }, optional: { stroke: orNull(readStroke), fill: orNull(readColor), cornerRadius: readNumber, rotation: readNumber, outline: readColor } },
  ellipse: { needed: { bounds: readRect }, optional: { stroke: orNull(readStroke), fill: orNull(readColor), rotation: readNumber, outline: readColor } },
  text: {
    needed: { position: readPoint, content: readString, color: readColor, size: readNumber },
    optional: { background: orNull(readColor), rotation: readNumber, outline: readColor },
  },
  marker: { needed: { position: readPoint, number: readNumber, color: readColor, radius: readNumber }, optional: { rotation: readNumber, outline: readColor } },
  stamp: {
    needed: { position: readPoint, symbol: readOneOf(STAMP_SYMBOLS), color: readColor, radius: readNumber },
    optional: { label: orNull(readString), rotation: readNumber, outline: readColor },
  },
  emoji: { needed: { center: readPoint, glyph: readString, size: readNumber }, optional: { rotation: readNumber, outline: readColor } },
  highlight: { needed: { bounds: readRect, color: readColor }, optional: { rotation: readNumber } },
  redaction: { needed: { bounds: readRect }, optional: { method: readOneOf(['solid', 'pixelate', 'erase']), shape: readOneOf(['rect', 'ellipse']) } },
  image: { needed: { bounds: readRect, src: readPngData }, optional: { rotation: orNull(readNumber), opacity: orNull(readOpacity), outline: orNull(readColor) } },
  pen: { needed: { points: readPoints, stroke: readStroke }, optional: { highlighter: readBoolean, outline: readColor } },
};

// A rectangle of four numbers within the coordinate limit.
export const isReadableRect = (v: unknown): v is Rect => readRect(v) !== BAD;

// Whether every field the record's kind knows is present where needed and well formed. Fields the kind
// does not know are left alone: a newer version may have written them.
export const isReadableAnnotation = (v: unknown): v is Annotation => readAnnotation(v) !== null;

// The record rebuilt from the fields its kind allows, or null when a field is missing or malformed.
function readAnnotation(v: unknown): Annotation | null {
  if (!isRecord(v) || typeof v.id !== 'string' || typeof v.kind !== 'string' || !Object.hasOwn(KINDS, v.kind)) return null;
  const kind = v.kind as Annotation['kind'];
  const { needed, optional } = KINDS[kind];
  const out: Record<string, unknown> = { id: v.id, kind };
  for (const [name, read] of Object.entries(needed)) {
    const value = read(v[name]);
    if (value === BAD) return null;
    out[name] = value;
  }
  for (const [name, read] of Object.entries(optional)) {
    if (!Object.hasOwn(v, name) || v[name] === undefined) continue;
    const value = read(v[name]);
    if (value === BAD) return null;
    out[name] = value;
  }
  return out as unknown as Annotation;
}

// The annotations the text carries, or null when it is no annotation paste.
export function readClipboardText(text: string | null): Annotation[] | null {
  if (!text || !text.startsWith(`${CLIPBOARD_PREFIX}\n`)) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text.slice(CLIPBOARD_PREFIX.length + 1));
  } catch {
    return null;
  }
  if (!Array.isArray(parsed)) return null;
  const taken = parsed.map(readAnnotation).filter((a): a is Annotation => a !== null);
  return taken.length ? taken : null;
}
