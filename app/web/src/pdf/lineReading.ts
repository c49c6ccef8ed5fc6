// A line of page text made from the text layer's pieces: the pieces on the clicked piece's baseline
// that run on from it without a wide gap, joined as the page reads them, then cut where a link crosses
// the line, so that a retyped line never swallows a link's text. Measures are in picture pixels.

import type { Rect } from '../annotate/geometry/types';
import type { PdfLinkBox } from './pageLinks';

export interface TextPiece {
  text: string;
  x: number;
  y: number;
  width: number;
  height: number;
  baseline: number;
  size: number;
  // Where PDF.js placed the item's origin, when it is known.
  originX: number | null;
  // Left and right of each character.
  chars: readonly { left: number; right: number }[];
}

export interface ReadLine {
  text: string;
  box: Rect;
  baseline: number;
  size: number;
  // Where the text starts.
  x: number;
  caret: number;
  word: { start: number; end: number };
  // The clicked piece's own measures, for the font's spacing.
  piece: TextPiece;
}

const SPACE = /\s/;

interface Placed {
  piece: TextPiece;
  start: number;
}

// The pieces of `all` that make one line with `all[at]`, in reading order.
export function linePieces(all: readonly TextPiece[], at: number): TextPiece[] {
  const own = all[at];
  const centre = (p: TextPiece) => p.y + p.height / 2;
  const row = all
    .filter((p) => p === own || (Math.abs(centre(p) - centre(own)) <= own.size && Math.abs(p.baseline - own.baseline) <= 0.3 * Math.max(p.size, own.size)))
    .sort((a, b) => a.x - b.x);
  const gap = (left: TextPiece, right: TextPiece) => right.x - left.x - left.width;
  let first = row.indexOf(own);
  let last = first;
  while (first > 0 && gap(row[first - 1], row[first]) <= 0.6 * own.size) first -= 1;
  while (last < row.length - 1 && gap(row[last], row[last + 1]) <= 0.6 * own.size) last += 1;
  return row.slice(first, last + 1);
}

// The pieces' texts joined, with a space where the page leaves a gap and neither side has one.
export function joinPieces(pieces: readonly TextPiece[]): { text: string; placed: Placed[] } {
  let text = '';
  const placed: Placed[] = [];
  pieces.forEach((piece, i) => {
    const before = pieces[i - 1];
    if (before && piece.x - before.x - before.width > 0.15 * Math.min(before.size, piece.size)
      && !SPACE.test(text.slice(-1)) && !SPACE.test(piece.text.charAt(0))) text += ' ';
    placed.push({ piece, start: text.length });
    text += piece.text;
  });
  return { text, placed };
}

const WORD = /[\p{L}\p{N}\p{M}_'’-]/u;

export function wordAround(text: string, caret: number): { start: number; end: number } {
  let start = caret;
  let end = caret;
  while (start > 0 && WORD.test(text[start - 1])) start -= 1;
  while (end < text.length && WORD.test(text[end])) end += 1;
  return { start, end };
}

// The character of the joined text at `offset`: a piece's, or an inserted space (null).
function charAt(placed: readonly Placed[], offset: number): { piece: TextPiece; index: number } | null {
  for (const p of placed) {
    if (offset >= p.start && offset < p.start + p.piece.text.length) return { piece: p.piece, index: offset - p.start };
  }
  return null;
}

// The text offset a link's edge falls at: the first character whose middle is not left of it.
function offsetAt(placed: readonly Placed[], x: number, length: number): number {
  for (const { piece, start } of placed) {
    if (x > piece.x + piece.width) continue;
    const index = piece.chars.findIndex((c) => (c.left + c.right) / 2 >= x);
    return index < 0 ? start + piece.text.length : start + index;
  }
  return length;
}

// `caret`: an offset in `all[at].text`. Null when the piece of the line to edit is blank.
export function readLine(all: readonly TextPiece[], at: number, caret: number, links: readonly PdfLinkBox[]): ReadLine | null {
  const own = all[at];
  const pieces = linePieces(all, at);
  const { text, placed } = joinPieces(pieces);
  const ownStart = placed.find((p) => p.piece === own)!.start;
  const lineCaret = ownStart + Math.max(0, Math.min(caret, own.text.length));
  const top = Math.min(...pieces.map((p) => p.y));
  const bottom = Math.max(...pieces.map((p) => p.y + p.height));
  const lineLeft = pieces[0].x;
  const lineRight = pieces[pieces.length - 1].x + pieces[pieces.length - 1].width;
  const cuts = new Set<number>([0, text.length]);
  for (const link of links) {
    const overlap = Math.min(bottom, link.y + link.h) - Math.max(top, link.y);
    if (link.x >= lineRight || link.x + link.w <= lineLeft || overlap <= 0.5 * Math.min(link.h, bottom - top)) continue;
    for (const edge of [link.x, link.x + link.w]) if (edge > lineLeft && edge < lineRight) cuts.add(offsetAt(placed, edge, text.length));
  }
  const marks = [...cuts].sort((a, b) => a - b);
  const segments = marks.slice(0, -1).map((start, i) => ({ start, end: marks[i + 1] })).filter((s) => s.end > s.start);
  const segment = segments.find((s) => lineCaret < s.end) ?? segments[segments.length - 1];
  if (!segment) return null;
  const segmentText = text.slice(segment.start, segment.end);
  if (segmentText.trim() === '') return null;
  const startsLine = segment.start === 0;
  const endsLine = segment.end === text.length;
  const leftOf = (offset: number) => {
    const c = charAt(placed, offset);
    if (c) return c.piece.chars[c.index]?.left ?? c.piece.x;
    return placed.find((p) => p.start > offset)?.piece.x ?? lineRight;
  };
  const startPiece = placed.find((p) => p.start === segment.start);
  const left = startsLine ? lineLeft : leftOf(segment.start);
  const textX = startsLine ? lineLeft : startPiece ? startPiece.piece.originX ?? startPiece.piece.x : left;
  const endPiece = placed.find((p) => p.start + p.piece.text.length === segment.end);
  const lastChar = endPiece?.piece.chars[endPiece.piece.text.length - 1];
  const right = endsLine ? lineRight : lastChar ? lastChar.right : leftOf(segment.end);
  const m = 0.06 * own.size;
  const box = {
    x: startsLine ? left - m : left,
    y: top - m / 2,
    width: right - left + (startsLine ? m : 0) + (endsLine ? m : 0),
    height: bottom - top + m,
  };
  const inSegment = Math.max(0, Math.min(lineCaret - segment.start, segmentText.length));
  return {
    text: segmentText, box, baseline: own.baseline, size: own.size, x: textX, caret: inSegment,
    word: wordAround(segmentText, inSegment), piece: own,
  };
}
