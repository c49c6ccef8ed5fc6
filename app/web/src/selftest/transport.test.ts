import { describe, expect, it } from 'vitest';
import { pictureOf, summaryOf, wholeTile } from './pictureFixture';
import { measureTransport, percentile95, tilesToFetch } from './transport';

const spots = (level: number, cols: number[], rows: number[]) => rows.flatMap((row) => cols.map((col) => ({ level, col, row })));

describe('the tiles fetched', () => {
  it.each([
    // One level: its tiles alone, no block.
    ['one level', 500, 300, 1, spots(0, [0, 1], [0, 1])],
    // Level 0 is 3 × 2 tiles: the block is all of it.
    ['a full level smaller than the block', 600, 300, Infinity, [...spots(2, [0], [0]), ...spots(0, [0, 1, 2], [0, 1])]],
    // Level 0 is 12 × 8 tiles: columns 4 to 7 and rows 2 to 5, around the centre.
    ['a large picture', 3000, 2000, Infinity, [...spots(4, [0], [0]), ...spots(0, [4, 5, 6, 7], [2, 3, 4, 5])]],
    // Level 0 is 5 × 5: the block starts at floor(5 / 2) − 2 = 0 and goes no further than the last tile.
    ['an odd count of tiles', 1200, 1200, Infinity, [...spots(3, [0], [0]), ...spots(0, [0, 1, 2, 3], [0, 1, 2, 3])]],
  ])('%s', (_, width, height, levels, expected) => {
    expect(tilesToFetch(pictureOf(summaryOf(1, width, height, levels)))).toEqual(expected);
  });
});

it.each([
  [[], 0],
  [[7], 7],
  // 20 durations: the element at 19 is the slowest; at 19 of 21 it is not.
  [Array.from({ length: 20 }, (_, i) => i + 1), 20],
  [Array.from({ length: 21 }, (_, i) => 21 - i), 20],
])('the 95th percentile of %j is %d', (durations, expected) => {
  expect(percentile95(durations)).toBe(expected);
});

describe('measuring', () => {
  it('counts bytes, durations and throughput with six fetches at a time', async () => {
    const picture = pictureOf(summaryOf(3, 3000, 2000));
    let clock = 0;
    let running = 0;
    let most = 0;
    const fetched = await measureTransport(picture, async (docId, level, col, row) => {
      expect(docId).toBe(3);
      running += 1;
      most = Math.max(most, running);
      await Promise.resolve();
      clock += 10;
      running -= 1;
      return wholeTile(picture, level, col, row);
    }, () => clock);
    expect(most).toBe(6);
    // The smallest level's one tile (188 × 125) and sixteen whole tiles.
    const bytes = 188 * 125 * 4 + 16 * 256 * 256 * 4;
    expect(fetched).toMatchObject({ tiles: 17, failures: 0, bytes, wallMs: 170, errors: [] });
    expect(fetched.mbPerSec).toBeCloseTo(bytes / 1e6 / 0.17);
    expect(fetched.maxMs).toBeGreaterThanOrEqual(fetched.p95Ms);
    expect(fetched.p95Ms).toBeGreaterThanOrEqual(fetched.avgMs);
  });

  it('fails a tile of the wrong length or a failed fetch, and keeps the first eight messages', async () => {
    const picture = pictureOf(summaryOf(3, 3000, 2000));
    const fetched = await measureTransport(picture, async (_, level, col, row) => {
      if (level === 4) return new Uint8Array(10);
      if (col === 4) throw { code: 'io', message: `tile ${level}/${col}/${row}: HTTP 404` };
      return wholeTile(picture, level, col, row);
    }, () => 0);
    expect(fetched.failures).toBe(5);
    expect(fetched.errors).toEqual([
      'tile 4/0/0: expected 94000 bytes, got 10',
      'tile 0/4/2: tile 0/4/2: HTTP 404', 'tile 0/4/3: tile 0/4/3: HTTP 404', 'tile 0/4/4: tile 0/4/4: HTTP 404', 'tile 0/4/5: tile 0/4/5: HTTP 404',
    ]);
    expect(fetched.bytes).toBe(12 * 256 * 256 * 4);

    const none = await measureTransport(picture, async () => Promise.reject(new Error('down')), () => 0);
    expect([none.failures, none.errors.length, none.mbPerSec]).toEqual([17, 8, 0]);
  });
});
