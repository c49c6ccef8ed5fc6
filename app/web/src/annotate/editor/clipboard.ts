// Annotations as text on the system clipboard: a type line, then the JSON array of the records. Reading
// it back trusts nothing: only records of a known kind with the points they need are taken, and a
// picture only when it is carried inside the text as PNG data (never a file or address it names).

import { isLinkNote, type Annotation } from '../geometry/types';

export const CLIPBOARD_PREFIX = 'application/x-lorvane-annotations;v=1';

export function clipboardText(list: readonly Annotation[]): string {
  return `${CLIPBOARD_PREFIX}\n${JSON.stringify(list.filter((a) => !isLinkNote(a)))}`;
}

// Far beyond any picture: a coordinate this large only overflows once moved or scaled.
const COORDINATE_LIMIT = 1e7;
const isNumber = (v: unknown) => typeof v === 'number' && Math.abs(v) <= COORDINATE_LIMIT;
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const isPoint = (v: unknown) => isRecord(v) && isNumber(v.x) && isNumber(v.y);
const isRect = (v: unknown) => isRecord(v) && isNumber(v.x) && isNumber(v.y) && isNumber(v.width) && isNumber(v.height);
const isColor = (v: unknown) => isRecord(v) && isNumber(v.r) && isNumber(v.g) && isNumber(v.b) && isNumber(v.a);
const isStroke = (v: unknown) => isRecord(v) && isColor(v.color) && isNumber(v.width);

export const PNG_DATA_PREFIX = 'data:image/png;base64,';
export const isPngData = (src: unknown) =>
  typeof src === 'string' && src.startsWith(PNG_DATA_PREFIX) && /^[A-Za-z0-9+/]+={0,2}$/.test(src.slice(PNG_DATA_PREFIX.length));

const SHAPES: Record<Annotation['kind'], (a: Record<string, unknown>) => boolean> = {
  arrow: (a) => isPoint(a.start) && isPoint(a.end) && isStroke(a.stroke),
  rect: (a) => isRect(a.bounds),
  ellipse: (a) => isRect(a.bounds),
  text: (a) => isPoint(a.position) && typeof a.content === 'string' && isColor(a.color) && isNumber(a.size),
  marker: (a) => isPoint(a.position) && isNumber(a.number) && isColor(a.color) && isNumber(a.radius),
  stamp: (a) => isPoint(a.position) && typeof a.symbol === 'string' && isColor(a.color) && isNumber(a.radius),
  emoji: (a) => isPoint(a.center) && typeof a.glyph === 'string' && isNumber(a.size),
  highlight: (a) => isRect(a.bounds) && isColor(a.color),
  redaction: (a) => isRect(a.bounds),
  image: (a) => isRect(a.bounds) && isPngData(a.src),
  pen: (a) => Array.isArray(a.points) && a.points.length > 0 && a.points.every(isPoint) && isStroke(a.stroke),
};

function isAnnotation(v: unknown): v is Annotation {
  if (!isRecord(v) || typeof v.id !== 'string' || typeof v.kind !== 'string') return false;
  const shape = Object.hasOwn(SHAPES, v.kind) ? SHAPES[v.kind as Annotation['kind']] : null;
  return !!shape && shape(v);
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
  const taken = parsed.filter(isAnnotation);
  return taken.length ? taken : null;
}
