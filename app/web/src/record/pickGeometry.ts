// What the pickers offer and pick, in CSS pixels of the picker window: a dragged region, or the window
// under the pointer cut to this screen; anything thinner than 8 pixels is no pick at all.

import type { Box, Point } from './bubbleGeometry';

export const MIN_PICK = 8;

export interface CssWindow {
  title: string;
  rect: Box;
}

const isNumber = (v: unknown) => typeof v === 'number' && Number.isFinite(v);

function readBox(value: unknown): Box | null {
  if (typeof value !== 'object' || value === null) return null;
  const r = value as Record<string, unknown>;
  return isNumber(r.x) && isNumber(r.y) && isNumber(r.w) && isNumber(r.h) ? { x: r.x as number, y: r.y as number, w: r.w as number, h: r.h as number } : null;
}

// The core's window list; null (region mode) for anything that is not a list.
export function readCssWindows(answer: unknown): CssWindow[] | null {
  if (!Array.isArray(answer)) return null;
  return answer.flatMap((w) => {
    const rect = readBox((w as Record<string, unknown> | null)?.rect);
    const title = (w as Record<string, unknown> | null)?.title;
    return rect ? [{ rect, title: typeof title === 'string' ? title : '' }] : [];
  });
}

export const boxBetween = (a: Point, b: Point): Box =>
  ({ x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(a.x - b.x), h: Math.abs(a.y - b.y) });

export const pickable = (box: Box) => box.w >= MIN_PICK && box.h >= MIN_PICK;

function cut(box: Box, bounds: { width: number; height: number }): Box {
  const x = Math.max(0, box.x);
  const y = Math.max(0, box.y);
  return { x, y, w: Math.min(bounds.width, box.x + box.w) - x, h: Math.min(bounds.height, box.y + box.h) - y };
}

// The first listed window that holds the point (left and top edges inside, right and bottom outside),
// cut to the picker window; none when what shows of it here is too thin to record.
export function windowUnder(windows: readonly CssWindow[], p: Point, bounds: { width: number; height: number }): CssWindow | null {
  const under = windows.find(({ rect: r }) => p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h);
  if (!under) return null;
  const rect = cut(under.rect, bounds);
  return pickable(rect) ? { title: under.title, rect } : null;
}

// A size in device pixels, as the pickers label it.
export const deviceSizeText = (w: number, h: number, ratio: number) => `${Math.round(w * ratio)} × ${Math.round(h * ratio)}`;

// Only a picker's first answer goes to the core; later ones (a second click, a key after a click) are
// dropped.
export function firstOnly<A extends unknown[]>(answer: (...args: A) => void): (...args: A) => void {
  let answered = false;
  return (...args: A) => {
    if (answered) return;
    answered = true;
    answer(...args);
  };
}
