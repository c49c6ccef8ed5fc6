// When a marquee of the select tool becomes a selection of pixels instead of (or after) selecting
// annotations, and the rectangle it selects. Picture pixels throughout, but for the drag's length.

import { rectFromPoints, snapRectToPixels } from '../geometry/shapes';
import { snapRatio } from '../geometry/snap';
import type { Point, Rect } from '../geometry/types';
import type { Size } from './placement';

export type PixelShape = 'rect' | 'ellipse';

export interface MarqueeEnd {
  rect: Rect;
  // Screen pixels between press and release.
  moved: number;
  // Shift with annotations already selected: the marquee adds to them.
  additive: boolean;
  // ⌘ or Alt at the press, with pixel selections allowed.
  pixelMarquee: boolean;
  // ⌘ held at the release.
  modNow: boolean;
  caught: number;
  picture: Size;
}

export const MIN_PIXEL_SIDE = 3;

// The pixel selection the marquee leaves, or null (which also clears an older one).
export function pixelSelectionAtRelease(end: MarqueeEnd): { rect: Rect; shape: PixelShape } | null {
  if (end.moved < 3 || end.additive) return null;
  if (!end.pixelMarquee && !end.modNow && end.caught > 0) return null;
  const rect = snapRectToPixels(end.rect, end.picture.width, end.picture.height);
  if (rect.width < MIN_PIXEL_SIDE || rect.height < MIN_PIXEL_SIDE) return null;
  return { rect, shape: end.modNow ? 'ellipse' : 'rect' };
}

const clampInto = (p: Point, { width, height }: Size): Point => ({ x: Math.min(width, Math.max(0, p.x)), y: Math.min(height, Math.max(0, p.y)) });

// A pixel marquee stays on the picture; with Shift it keeps one of the snapped ratios, the pointer pulled
// back along the drag until the rectangle fits.
export function pixelMarqueeRect(start: Point, pointer: Point, shift: boolean, picture: Size): Rect {
  const a = clampInto(start, picture);
  if (!shift) return rectFromPoints(a, clampInto(pointer, picture));
  const snapped = snapRatio(a, pointer);
  const dx = snapped.x - a.x;
  const dy = snapped.y - a.y;
  const room = (d: number, at: number, side: number) => (d > 0 ? (side - at) / d : d < 0 ? -at / d : Infinity);
  const k = Math.min(1, room(dx, a.x, picture.width), room(dy, a.y, picture.height));
  return rectFromPoints(a, { x: a.x + dx * k, y: a.y + dy * k });
}
