// The picture's recognised text as the page uses it: lines in reading order split into words, the word
// nearest a point, a run of selected words merged into one box per line, and the text they copy.

import type { Point, Rect } from '../annotate/geometry/types';

export interface Word {
  text: string;
  box: Rect;
  line: number;
}

interface RawBox {
  text?: unknown;
  x?: unknown;
  y?: unknown;
  w?: unknown;
  h?: unknown;
  words?: unknown;
}

function boxOf(raw: RawBox): { text: string; box: Rect } | null {
  const [x, y, w, h] = [raw.x, raw.y, raw.w, raw.h].map(Number);
  if (typeof raw.text !== 'string' || ![x, y, w, h].every(Number.isFinite) || !(w >= 0) || !(h >= 0)) return null;
  return { text: raw.text, box: { x, y, width: w, height: h } };
}

// Top to bottom; two lines whose tops differ by less than half the smaller height are one row, read left
// to right. A line without words counts as one word. Whatever the core sent that is not a box is left out.
export function readingOrder(answer: unknown): Word[] {
  if (!Array.isArray(answer)) return [];
  const lines = answer.flatMap((raw: RawBox) => {
    const line = raw && typeof raw === 'object' ? boxOf(raw) : null;
    if (!line) return [];
    const words = Array.isArray(raw.words) ? raw.words.map((w: RawBox) => (w && typeof w === 'object' ? boxOf(w) : null)).filter((w) => w !== null) : [];
    return [{ ...line, words: words.length > 0 ? words : [line] }];
  });
  const sameRow = (a: Rect, b: Rect) => Math.abs(a.y - b.y) < Math.min(a.height, b.height) / 2;
  lines.sort((a, b) => (sameRow(a.box, b.box) ? a.box.x - b.box.x : a.box.y - b.box.y));
  return lines.flatMap((line, i) => line.words.map((w) => ({ ...w, line: i })));
}

// Outside a box: how far a point lies from it on each axis.
const gap = (p: Point, r: Rect) => ({
  dx: Math.max(r.x - p.x, 0, p.x - (r.x + r.width)),
  dy: Math.max(r.y - p.y, 0, p.y - (r.y + r.height)),
});

export function wordAt(words: readonly Word[], p: Point, reach: number): number | null {
  const i = words.findIndex((w) => {
    const { dx, dy } = gap(p, w.box);
    return dx <= reach && dy <= reach;
  });
  return i >= 0 ? i : null;
}

// Horizontal distance plus four times the vertical one, outside the boxes.
export function nearestWord(words: readonly Word[], p: Point): number | null {
  let best: number | null = null;
  let bestDistance = Infinity;
  words.forEach((w, i) => {
    const { dx, dy } = gap(p, w.box);
    const distance = dx + 4 * dy;
    if (distance < bestDistance) [best, bestDistance] = [i, distance];
  });
  return best;
}

export interface WordRun {
  anchor: number;
  focus: number;
}

const runOf = (words: readonly Word[], run: WordRun) => words.slice(Math.min(run.anchor, run.focus), Math.max(run.anchor, run.focus) + 1);

// One box per line around its selected words.
export function runBoxes(words: readonly Word[], run: WordRun): Rect[] {
  const boxes = new Map<number, Rect>();
  for (const { box, line } of runOf(words, run)) {
    const had = boxes.get(line);
    if (!had) {
      boxes.set(line, { ...box });
      continue;
    }
    const x = Math.min(had.x, box.x);
    const y = Math.min(had.y, box.y);
    boxes.set(line, { x, y, width: Math.max(had.x + had.width, box.x + box.width) - x, height: Math.max(had.y + had.height, box.y + box.height) - y });
  }
  return [...boxes.values()];
}

// Words of a line joined by a space, lines by a line feed.
export function runText(words: readonly Word[], run: WordRun): string {
  const lines: string[][] = [];
  let last: number | null = null;
  for (const word of runOf(words, run)) {
    if (word.line !== last) lines.push([]);
    last = word.line;
    lines[lines.length - 1].push(word.text);
  }
  return lines.map((line) => line.join(' ')).join('\n');
}
