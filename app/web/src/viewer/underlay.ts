// Sampling a picture drawn by an underlay (animation frames, video) instead of the tiles: the
// underlay's pixel at the picture point, through a 1 x 1 canvas.

import type { Rgba } from './tileRenderer';
import type { Point } from './viewMath';

export function sampleUnderlay(
  underlay: HTMLCanvasElement | HTMLImageElement, picture: { width: number; height: number }, p: Point,
): Rgba | null {
  const x = Math.floor(p.x);
  const y = Math.floor(p.y);
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return null;
  const naturalWidth = underlay instanceof HTMLImageElement ? underlay.naturalWidth : underlay.width;
  const naturalHeight = underlay instanceof HTMLImageElement ? underlay.naturalHeight : underlay.height;
  if (!naturalWidth || !naturalHeight) return null;
  try {
    const canvas = document.createElement('canvas');
    canvas.width = 1;
    canvas.height = 1;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (!context) return null;
    const sx = Math.floor((x * naturalWidth) / picture.width);
    const sy = Math.floor((y * naturalHeight) / picture.height);
    context.drawImage(underlay, sx, sy, 1, 1, 0, 0, 1, 1);
    const [r, g, b] = context.getImageData(0, 0, 1, 1).data;
    return { r, g, b, a: 255 };
  } catch {
    return null;
  }
}
