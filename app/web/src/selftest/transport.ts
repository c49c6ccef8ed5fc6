// How fast and how whole the picture's tiles come over the core's scheme: the coarsest level entire,
// and a block at the centre of the full-size level, fetched the way the viewer fetches them.

import { normaliseError } from '../backend/errors';
import { tileDimensions, type TiledPicture } from '../viewer/tiles';

export type FetchTile = (docId: number, level: number, col: number, row: number) => Promise<Uint8Array>;

export interface TileSpot {
  level: number;
  col: number;
  row: number;
}

export interface TransportResult {
  tiles: number;
  failures: number;
  bytes: number;
  avgMs: number;
  p95Ms: number;
  maxMs: number;
  mbPerSec: number;
  wallMs: number;
  errors: string[];
}

const WORKERS = 6;
const BLOCK = 4;
const ERRORS_KEPT = 8;

// The first of up to BLOCK cells centred on `cells`.
const blockStart = (cells: number, block: number) => Math.max(0, Math.min(cells - block, Math.floor(cells / 2) - Math.floor(block / 2)));

export function tilesToFetch(picture: TiledPicture): TileSpot[] {
  const smallest = picture.levels.length - 1;
  const spots: TileSpot[] = [];
  const { cols, rows } = picture.levels[smallest];
  for (let row = 0; row < rows; row++) for (let col = 0; col < cols; col++) spots.push({ level: smallest, col, row });
  if (smallest === 0) return spots;
  const full = picture.levels[0];
  const width = Math.min(BLOCK, full.cols);
  const height = Math.min(BLOCK, full.rows);
  const col0 = blockStart(full.cols, width);
  const row0 = blockStart(full.rows, height);
  for (let row = row0; row < row0 + height; row++) for (let col = col0; col < col0 + width; col++) spots.push({ level: 0, col, row });
  return spots;
}

// The sorted durations' element at 95 % of their count: with few tiles, the slowest but the last few.
export function percentile95(durations: readonly number[]): number {
  if (durations.length === 0) return 0;
  const sorted = [...durations].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))];
}

export async function measureTransport(picture: TiledPicture, fetchTile: FetchTile, now: () => number): Promise<TransportResult> {
  const spots = tilesToFetch(picture);
  const durations: number[] = [];
  const errors: string[] = [];
  let failures = 0;
  let bytes = 0;
  let next = 0;
  const fetchOne = async ({ level, col, row }: TileSpot) => {
    const started = now();
    try {
      const tile = await fetchTile(picture.docId, level, col, row);
      const { width, height } = tileDimensions(picture, level, col, row);
      const expected = width * height * 4;
      if (tile.length !== expected) throw new Error(`expected ${expected} bytes, got ${tile.length}`);
      bytes += tile.length;
    } catch (caught) {
      failures += 1;
      if (errors.length < ERRORS_KEPT) errors.push(`tile ${level}/${col}/${row}: ${normaliseError(caught).message}`);
    } finally {
      durations.push(now() - started);
    }
  };
  const worker = async () => {
    while (next < spots.length) await fetchOne(spots[next++]);
  };
  const started = now();
  await Promise.all(Array.from({ length: Math.min(WORKERS, spots.length) }, worker));
  const wallMs = now() - started;
  return {
    tiles: spots.length,
    failures,
    bytes,
    avgMs: durations.length ? durations.reduce((sum, ms) => sum + ms, 0) / durations.length : 0,
    p95Ms: percentile95(durations),
    maxMs: durations.length ? Math.max(...durations) : 0,
    mbPerSec: wallMs > 0 ? bytes / 1_000_000 / (wallMs / 1000) : 0,
    wallMs,
    errors,
  };
}
