import { describe, expect, it } from 'vitest';
import { levelFor, tileDimensions, tiledPicture, visibleTiles, wantedTiles, type TiledPicture } from './tiles';

// 2000 x 1200 at 512: levels 2000x1200 (4x3), 1000x600 (2x2), 500x300 (1x1).
const summary = {
  docId: 7, width: 2000, height: 1200, tileSize: 512,
  levels: [
    { width: 2000, height: 1200, cols: 4, rows: 3 },
    { width: 1000, height: 600, cols: 2, rows: 2 },
    { width: 500, height: 300, cols: 1, rows: 1 },
  ],
};
const picture = tiledPicture(summary) as TiledPicture;

describe('the summary', () => {
  it('is read into a pyramid', () => {
    expect(picture.levels).toHaveLength(3);
    expect(picture.docId).toBe(7);
  });

  it.each([
    ['no levels', { ...summary, levels: [] }],
    ['levels that are not a list', { ...summary, levels: 'x' }],
    ['a level without rows', { ...summary, levels: [{ width: 2000, height: 1200, cols: 4 }] }],
    ['a fractional width', { ...summary, width: 20.5 }],
    ['no document id', { ...summary, docId: null }],
    ['a tile size of 0', { ...summary, tileSize: 0 }],
    ['a first level that is not the picture', { ...summary, width: 2001 }],
    ['a level that does not halve the one before', { ...summary, levels: [summary.levels[0], summary.levels[2]] }],
    ['a level claiming more columns than its width holds', {
      ...summary, levels: [summary.levels[0], { width: 1000, height: 600, cols: 1e12, rows: 2 }],
    }],
  ])('with %s is refused', (_, bad) => {
    expect(tiledPicture(bad as never)).toBeNull();
  });
});

describe('level choice', () => {
  it.each([
    // [scale, dpr, level]
    [1, 1, 0],
    [1, 2, 0],
    [0.5, 1, 1],
    [0.5, 2, 0],
    [0.26, 1, 1],
    [0.25, 1, 2],
    [0.01, 1, 2],
    [8, 1, 0],
  ])('scale %d at dpr %d draws level %d', (scale, dpr, level) => {
    expect(levelFor(picture, scale, dpr)).toBe(level);
  });
});

describe('visible tiles', () => {
  it('lists the tiles that meet the viewport, with their picture rectangles', () => {
    // Picture x 400..1200, y 300..900 at scale 1.
    const tiles = visibleTiles(picture, 0, { scale: 1, cx: 800, cy: 600 }, { width: 800, height: 600 });
    expect(tiles.map((t) => [t.col, t.row])).toEqual([[0, 0], [1, 0], [2, 0], [0, 1], [1, 1], [2, 1]]);
    expect(tiles[0]).toMatchObject({ key: '7/0/0/0', x: 0, y: 0, width: 512, height: 512 });
  });

  it('does not take a tile whose edge only touches the viewport', () => {
    // Picture x 0..1024 exactly: column 2 starts at 1024.
    const tiles = visibleTiles(picture, 0, { scale: 1, cx: 512, cy: 256 }, { width: 1024, height: 512 });
    expect(tiles.map((t) => [t.col, t.row])).toEqual([[0, 0], [1, 0]]);
  });

  it('maps a coarser level\'s short edge tile back to picture pixels', () => {
    const tiles = visibleTiles(picture, 1, { scale: 0.5, cx: 1000, cy: 600 }, { width: 1000, height: 600 });
    const last = tiles.find((t) => t.col === 1 && t.row === 1)!;
    expect(last).toMatchObject({ x: 1024, y: 1024, width: 976, height: 176 });
    expect(tileDimensions(picture, 1, 1, 1)).toEqual({ width: 488, height: 88 });
  });

  it('wants the drawn level, the next coarser and the coarsest, each tile once', () => {
    const wanted = wantedTiles(picture, 1, { scale: 0.5, cx: 1000, cy: 600 }, { width: 1000, height: 600 });
    expect(wanted.map((w) => w.key)).toEqual(['7/1/0/0', '7/1/1/0', '7/1/0/1', '7/1/1/1', '7/2/0/0']);
    expect(wanted[4].dist).toBe(0);
    expect(wanted[0].dist).toBeCloseTo(Math.hypot(512 - 1000, 512 - 600), 9);
  });
});

describe('tile edges', () => {
  // 6157 pixels wide: level 1 (3079) maps back by 6157 / 3079, where 5 tile widths plus one do not sum
  // to 6 tile widths in floating point.
  const levels = [];
  for (let w = 6157, h = 1201; ; w = Math.ceil(w / 2), h = Math.ceil(h / 2)) {
    levels.push({ width: w, height: h, cols: Math.ceil(w / 512), rows: Math.ceil(h / 512) });
    if (w <= 512 && h <= 512) break;
  }
  const odd = tiledPicture({ docId: 3, width: 6157, height: 1201, tileSize: 512, levels }) as TiledPicture;

  it.each(levels.map((_, level) => level))('meet exactly where the next tile begins, and end at the picture\'s edge, level %i', (level) => {
    const tiles = visibleTiles(odd, level, { scale: 0.1, cx: 3078.5, cy: 600.5 }, { width: 1000, height: 1000 });
    const info = odd.levels[level];
    expect(tiles).toHaveLength(info.cols * info.rows);
    for (const tile of tiles) {
      const right = tiles.find((t) => t.row === tile.row && t.col === tile.col + 1);
      const below = tiles.find((t) => t.col === tile.col && t.row === tile.row + 1);
      if (right) expect(tile.x + tile.width).toBe(right.x);
      else expect(tile.x + tile.width).toBeCloseTo(6157, 9);
      if (below) expect(tile.y + tile.height).toBe(below.y);
      else expect(tile.y + tile.height).toBeCloseTo(1201, 9);
    }
  });
});
