// What a redaction preview reads: its block size, the pyramid level that is fine enough for it without
// needing too many tiles, the tiles and level pixels that cover the region, and the key it is kept under.

import type { TiledPicture } from '../../viewer/tiles';
import type { Rect } from '../geometry/types';

export type PreviewMode = 'pixelate' | 'erase';

export const MAX_TILES = 12;

export function blockSize(mode: PreviewMode, region: Rect): number {
  if (mode === 'pixelate') return Math.max(4, Math.ceil(Math.min(Math.abs(region.width), Math.abs(region.height)) / 6));
  return Math.max(1, Math.max(region.width, region.height) / 128);
}

export interface LevelArea {
  level: number;
  // Picture pixels per level pixel, across and down.
  fx: number;
  fy: number;
  // The area in level pixels, clipped to the level.
  x: number;
  y: number;
  width: number;
  height: number;
}

export function levelArea(picture: TiledPicture, level: number, region: Rect, margin: number): LevelArea {
  const info = picture.levels[level];
  const fx = picture.width / info.width;
  const fy = picture.height / info.height;
  const x0 = Math.max(0, Math.floor(region.x / fx) - margin);
  const y0 = Math.max(0, Math.floor(region.y / fy) - margin);
  const x1 = Math.min(info.width, Math.ceil((region.x + region.width) / fx) + margin);
  const y1 = Math.min(info.height, Math.ceil((region.y + region.height) / fy) + margin);
  return { level, fx, fy, x: x0, y: y0, width: Math.max(0, x1 - x0), height: Math.max(0, y1 - y0) };
}

export function tilesOf(picture: TiledPicture, area: LevelArea): Array<{ col: number; row: number }> {
  const t = picture.tileSize;
  const tiles: Array<{ col: number; row: number }> = [];
  if (area.width === 0 || area.height === 0) return tiles;
  for (let row = Math.floor(area.y / t); row <= Math.floor((area.y + area.height - 1) / t); row++) {
    for (let col = Math.floor(area.x / t); col <= Math.floor((area.x + area.width - 1) / t); col++) tiles.push({ col, row });
  }
  return tiles;
}

// The coarsest level whose pixel is no larger than a third of a block; coarser still while the region
// would need more than 12 tiles there.
export function chooseLevel(picture: TiledPicture, region: Rect, block: number, margin: number): number {
  const last = picture.levels.length - 1;
  let level = 0;
  while (level < last && picture.width / picture.levels[level + 1].width <= block / 3) level++;
  while (level < last && tilesOf(picture, levelArea(picture, level, region, margin)).length > MAX_TILES) level++;
  return level;
}

// A pasted picture over the region, as the key names it: its per-page number and its placement.
export interface Overlap {
  number: number;
  bounds: Rect;
  rotation: number;
  opacity: number;
}

export function previewKey(docId: number, mode: PreviewMode, elliptical: boolean, region: Rect, block: number,
  frame: number | null, overlaps: readonly Overlap[]): string {
  const parts = [String(docId), mode + (elliptical ? 'o' : ''), [region.x, region.y, region.width, region.height].join(','), String(block)];
  let key = parts.join(':');
  if (frame !== null) key += `:f${frame}`;
  if (overlaps.length) {
    key += ':' + overlaps.map((o) => `${o.number}@${[o.bounds.x, o.bounds.y, o.bounds.width, o.bounds.height, o.rotation, o.opacity].join(',')}`).join(';');
  }
  return key;
}
