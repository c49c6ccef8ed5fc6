// The paper: where annotations have grown the canvas past the picture, the extent's parts outside it
// are drawn as the transparency checkerboard.

import type { Area } from './viewMath';

// A band above, one below, and the sides over the picture's rows; empty bands are left out.
export function paperBands(extent: Area, picture: { width: number; height: number }): Area[] {
  const right = extent.x + extent.width;
  const bottom = extent.y + extent.height;
  const top = Math.max(extent.y, 0);
  const base = Math.min(bottom, picture.height);
  const bands: Area[] = [
    { x: extent.x, y: extent.y, width: extent.width, height: Math.min(0, bottom) - extent.y },
    { x: extent.x, y: Math.max(picture.height, extent.y), width: extent.width, height: bottom - Math.max(picture.height, extent.y) },
    { x: extent.x, y: top, width: Math.min(0, right) - extent.x, height: base - top },
    { x: Math.max(picture.width, extent.x), y: top, width: right - Math.max(picture.width, extent.x), height: base - top },
  ];
  return bands.filter((band) => band.width > 0 && band.height > 0);
}
