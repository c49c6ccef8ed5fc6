// Which tiles of the pyramid a view needs: the level whose texels just cover a device pixel, the
// tiles of a level that meet the viewport, and the list the loader is given, each with its place.

import type { ImageSummary } from '../backend/records';
import type { View, Viewport } from './viewMath';

export interface PyramidLevel {
  width: number;
  height: number;
  cols: number;
  rows: number;
}

export interface TiledPicture {
  docId: number;
  width: number;
  height: number;
  tileSize: number;
  levels: PyramidLevel[];
}

export interface TileRef {
  key: string;
  level: number;
  col: number;
  row: number;
  // The tile's rectangle in picture pixels.
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface WantedTile {
  key: string;
  level: number;
  col: number;
  row: number;
  // From the tile's centre to the view's centre, in picture pixels.
  dist: number;
}

const count = (value: unknown) => (typeof value === 'number' && Number.isSafeInteger(value) && value > 0 ? value : null);

// The summary's pyramid, or null when it does not describe one the viewer can draw.
export function tiledPicture(summary: ImageSummary): TiledPicture | null {
  const docId = summary.docId;
  const width = count(summary.width);
  const height = count(summary.height);
  const tileSize = count(summary.tileSize);
  if (typeof docId !== 'number' || !width || !height || !tileSize || !Array.isArray(summary.levels)) return null;
  // Each level must halve the one before (rounding up) and be cut into whole tiles: a level that
  // claimed more tiles than its size holds would have the viewer ask for tiles without end.
  const levels: PyramidLevel[] = [];
  let expected = { width, height };
  for (const entry of summary.levels) {
    const level = (entry ?? {}) as Record<string, unknown>;
    const [w, h, cols, rows] = [level.width, level.height, level.cols, level.rows].map(count);
    if (w !== expected.width || h !== expected.height || cols !== Math.ceil(w / tileSize) || rows !== Math.ceil(h / tileSize)) {
      return null;
    }
    levels.push({ width: w, height: h, cols, rows });
    expected = { width: Math.ceil(w / 2), height: Math.ceil(h / 2) };
  }
  return levels.length ? { docId, width, height, tileSize, levels } : null;
}

export const tileKey = (docId: number, level: number, col: number, row: number) => `${docId}/${level}/${col}/${row}`;

// The coarsest level whose texel covers at most one device pixel.
export function levelFor(picture: TiledPicture, scale: number, dpr: number): number {
  const ideal = Math.floor(Math.log2(1 / (scale * dpr)) + 1e-9);
  return Math.min(Math.max(ideal, 0), picture.levels.length - 1);
}

export function visibleTiles(picture: TiledPicture, level: number, view: View, viewport: Viewport): TileRef[] {
  const info = picture.levels[level];
  const tile = picture.tileSize;
  const fx = picture.width / info.width;
  const fy = picture.height / info.height;
  const halfW = viewport.width / view.scale / 2;
  const halfH = viewport.height / view.scale / 2;
  const col0 = Math.max(0, Math.floor((view.cx - halfW) / fx / tile));
  const col1 = Math.min(info.cols - 1, Math.floor(((view.cx + halfW) / fx - 1e-9) / tile));
  const row0 = Math.max(0, Math.floor((view.cy - halfH) / fy / tile));
  const row1 = Math.min(info.rows - 1, Math.floor(((view.cy + halfH) / fy - 1e-9) / tile));
  // A size is the next tile's start less this one's, so that x + width is exactly where the next tile
  // begins and neighbours drawn alone meet without a crack.
  const tiles: TileRef[] = [];
  for (let row = row0; row <= row1; row++) {
    const y = row * tile * fy;
    const height = Math.min((row + 1) * tile, info.height) * fy - y;
    for (let col = col0; col <= col1; col++) {
      const x = col * tile * fx;
      tiles.push({
        key: tileKey(picture.docId, level, col, row), level, col, row,
        x, y, width: Math.min((col + 1) * tile, info.width) * fx - x, height,
      });
    }
  }
  return tiles;
}

// The tiles of the drawn level, the next coarser one and the coarsest, so a blurred whole shows at once.
export function wantedTiles(picture: TiledPicture, level: number, view: View, viewport: Viewport): WantedTile[] {
  const last = picture.levels.length - 1;
  const levels = [...new Set([level, Math.min(level + 1, last), last])];
  return levels.flatMap((l) =>
    visibleTiles(picture, l, view, viewport).map((t) => ({
      key: t.key, level: t.level, col: t.col, row: t.row,
      dist: Math.hypot(t.x + t.width / 2 - view.cx, t.y + t.height / 2 - view.cy),
    })),
  );
}

// A tile's size in texels; the last column and row are cut short by the level's edge.
export function tileDimensions(picture: TiledPicture, level: number, col: number, row: number): { width: number; height: number } {
  const info = picture.levels[level];
  return {
    width: Math.min(picture.tileSize, info.width - col * picture.tileSize),
    height: Math.min(picture.tileSize, info.height - row * picture.tileSize),
  };
}
