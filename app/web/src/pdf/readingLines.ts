// The page's text items grouped into the lines a reader sees: rows by baseline, cut where a gap is
// wider than a column gutter, so that two columns never read as one line.

import type { Box, FindItem, FindLine, LineSegment, ReplacedLine } from './findRecords';

const blank = (text: string) => text.trim() === '';
const endsWithSpace = (text: string) => /\s$/u.test(text);
const startsWithSpace = (text: string) => /^\s/u.test(text);

// Two neighbours are joined with a space when their gap is wider than a narrow letter and neither side
// brings its own.
export function needsSpace(left: string, right: string, gap: number, smallerSize: number): boolean {
  return gap > 0.15 * smallerSize && !endsWithSpace(left) && !startsWithSpace(right);
}

interface Placed {
  item: number;
  at: FindItem;
}

function rows(items: readonly Placed[]): Placed[][] {
  const sorted = [...items].sort((a, b) => a.at.baseline - b.at.baseline || a.at.x - b.at.x);
  const grouped: Placed[][] = [];
  for (const placed of sorted) {
    const row = grouped.at(-1);
    const last = row?.at(-1);
    if (row && last && Math.abs(placed.at.baseline - last.at.baseline) <= 0.3 * Math.max(placed.at.size, last.at.size)) row.push(placed);
    else grouped.push([placed]);
  }
  return grouped;
}

function pieces(row: Placed[]): Placed[][] {
  const sorted = [...row].sort((a, b) => a.at.x - b.at.x);
  const cut: Placed[][] = [];
  for (const placed of sorted) {
    const piece = cut.at(-1);
    const last = piece?.at(-1);
    if (piece && last && placed.at.x - (last.at.x + last.at.w) <= 0.6 * Math.max(placed.at.size, last.at.size)) piece.push(placed);
    else cut.push([placed]);
  }
  return cut;
}

function lineOf(piece: readonly Placed[]): FindLine {
  let text = '';
  const segs: LineSegment[] = [];
  piece.forEach((placed, i) => {
    const previous = piece[i - 1]?.at;
    if (previous && needsSpace(previous.str, placed.at.str, placed.at.x - (previous.x + previous.w), Math.min(previous.size, placed.at.size))) text += ' ';
    segs.push({ item: placed.item, start: text.length, end: text.length + placed.at.str.length });
    text += placed.at.str;
  });
  const left = Math.min(...piece.map((p) => p.at.x));
  const right = Math.max(...piece.map((p) => p.at.x + p.at.w));
  const top = Math.min(...piece.map((p) => p.at.baseline - p.at.size));
  const bottom = Math.max(...piece.map((p) => p.at.baseline + 0.25 * p.at.size));
  return { text, edited: false, box: { x: left, y: top, width: right - left, height: bottom - top }, segs };
}

// An item under a replaced line no longer reads: its reference point, a little above the baseline in
// the middle, is tested against the line's box grown by a fifth of the item's size.
function covered(item: FindItem, edits: readonly ReplacedLine[]): boolean {
  const px = item.x + item.w / 2;
  const py = item.baseline - 0.3 * item.size;
  const grow = 0.2 * item.size;
  return edits.some(({ box }) => px >= box.x - grow && px <= box.x + box.width + grow && py >= box.y - grow && py <= box.y + box.height + grow);
}

const readingKey = (box: Box) => box.y + 0.8 * box.height;

export function readingLines(items: readonly FindItem[], replaced: readonly ReplacedLine[] = []): FindLine[] {
  const edits = replaced.filter((edit) => edit.content !== edit.old);
  const placed = items.flatMap((at, item) => (at.str === '' || covered(at, edits) ? [] : [{ item, at }]));
  const lines = rows(placed).flatMap((row) => pieces(row).map(lineOf));
  for (const edit of edits) {
    if (!blank(edit.content)) lines.push({ text: edit.content, edited: true, box: edit.box, segs: [] });
  }
  // Array.prototype.sort is stable: equal keys keep the order above.
  return lines.sort((a, b) => readingKey(a.box) - readingKey(b.box) || a.box.x - b.box.x);
}
