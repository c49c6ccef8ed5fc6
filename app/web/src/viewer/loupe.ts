// Where the eyedropper's loupe goes: beside the pointer, below and to the right, turning to the other
// side where it would come near the viewport's edge.

import type { Point, Viewport } from './viewMath';

export const LOUPE = { width: 112, height: 34 } as const;
const OFFSET = 20;
const EDGE = 4;

export function loupePosition(pointer: Point, viewport: Viewport): Point {
  const right = pointer.x + OFFSET;
  const below = pointer.y + OFFSET;
  const x = right + LOUPE.width > viewport.width - EDGE ? pointer.x - OFFSET - LOUPE.width : right;
  const y = below + LOUPE.height > viewport.height - EDGE ? pointer.y - OFFSET - LOUPE.height : below;
  return { x: Math.max(EDGE, x), y: Math.max(EDGE, y) };
}

const byte = (value: number) => value.toString(16).padStart(2, '0');

export function hexColour(rgb: { r: number; g: number; b: number }): string {
  return `#${byte(rgb.r)}${byte(rgb.g)}${byte(rgb.b)}`;
}
