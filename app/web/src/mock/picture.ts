// Generated pictures: their pyramid levels, laid out as the core lays them out, and their tiles drawn
// on the fly, so that a picture far larger than the browser could hold costs nothing until viewed.

export const TILE_SIZE = 512;

export interface Level {
  width: number;
  height: number;
  cols: number;
  rows: number;
}

// Level 0 is the picture; each next level halves it (rounding up) until one tile holds it. A size that
// is not whole pixels has no levels (halving it would never end).
export function pyramidLevels(width: number, height: number): Level[] {
  const levels: Level[] = [];
  if (!Number.isSafeInteger(width) || !Number.isSafeInteger(height) || width < 1 || height < 1) return levels;
  let w = width;
  let h = height;
  for (;;) {
    levels.push({ width: w, height: h, cols: Math.ceil(w / TILE_SIZE), rows: Math.ceil(h / TILE_SIZE) });
    if (w <= TILE_SIZE && h <= TILE_SIZE) return levels;
    w -= Math.floor(w / 2);
    h -= Math.floor(h / 2);
  }
}

export interface Tile {
  width: number;
  height: number;
  rgba: Uint8Array;
}

export interface TileBounds {
  x: number;
  y: number;
  width: number;
  height: number;
}

// Where a tile lies in its level, the last column and row cut short by the edge; null outside the pyramid.
export function tileBounds(levels: readonly Level[], level: number, col: number, row: number): TileBounds | null {
  const info = levels[level];
  if (!info || !Number.isInteger(col) || !Number.isInteger(row) || col < 0 || row < 0 || col >= info.cols || row >= info.rows) {
    return null;
  }
  const x = col * TILE_SIZE;
  const y = row * TILE_SIZE;
  return { x, y, width: Math.min(TILE_SIZE, info.width - x), height: Math.min(TILE_SIZE, info.height - y) };
}

// Grid lines every GRID level pixels, so that panning and zooming are visible at every level.
const GRID = 128;
const LINE = [40, 40, 48];
const INK = [255, 255, 255];

// A 3×5 pixel font for the tile labels "{level}/{col}/{row}"; each row is 3 bits, left bit first.
const GLYPHS: Record<string, number[]> = {
  '0': [7, 5, 5, 5, 7], '1': [2, 6, 2, 2, 7], '2': [7, 1, 7, 4, 7], '3': [7, 1, 7, 1, 7], '4': [5, 5, 7, 1, 1],
  '5': [7, 4, 7, 1, 7], '6': [7, 4, 7, 5, 7], '7': [7, 1, 1, 1, 1], '8': [7, 5, 7, 5, 7], '9': [7, 5, 7, 1, 7],
  '/': [1, 1, 2, 4, 4],
};
const LABEL_SCALE = 4;
const LABEL_AT = 8;

function labelCovers(label: string, x: number, y: number): boolean {
  const gx = Math.floor((x - LABEL_AT) / LABEL_SCALE);
  const gy = Math.floor((y - LABEL_AT) / LABEL_SCALE);
  if (gx < 0 || gy < 0 || gy >= 5) return false;
  const glyph = GLYPHS[label[Math.floor(gx / 4)]];
  const bit = gx % 4;
  return glyph !== undefined && bit < 3 && ((glyph[gy] >> (2 - bit)) & 1) === 1;
}

// The tile's RGBA bytes: red grows to the right and green downwards across the whole picture, blue
// tells pictures apart; null for a tile outside the pyramid.
export function drawTile(levels: readonly Level[], blue: number, level: number, col: number, row: number): Tile | null {
  const bounds = tileBounds(levels, level, col, row);
  if (!bounds) return null;
  const info = levels[level];
  const { width, height } = bounds;
  const rgba = new Uint8Array(width * height * 4);
  const label = `${level}/${col}/${row}`;
  for (let y = 0; y < height; y++) {
    const ly = row * TILE_SIZE + y;
    const green = Math.floor((255 * ly) / info.height);
    for (let x = 0; x < width; x++) {
      const lx = col * TILE_SIZE + x;
      const at = (y * width + x) * 4;
      const colour = labelCovers(label, x, y)
        ? INK
        : lx % GRID === 0 || ly % GRID === 0
          ? LINE
          : [Math.floor((255 * lx) / info.width), green, blue];
      rgba[at] = colour[0];
      rgba[at + 1] = colour[1];
      rgba[at + 2] = colour[2];
      rgba[at + 3] = 255;
    }
  }
  return { width, height, rgba };
}
