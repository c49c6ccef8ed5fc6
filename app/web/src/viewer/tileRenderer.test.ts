import { expect, it } from 'vitest';
import { TileRenderer } from './tileRenderer';
import type { TilePrograms } from './tileProgram';
import { tiledPicture, type TiledPicture } from './tiles';

// The renderer's fetching, without drawing: no tile here ever arrives, so nothing reaches WebGL.
function renderer() {
  const asked: { key: string; signal: AbortSignal }[] = [];
  const canvas = { addEventListener: () => undefined, removeEventListener: () => undefined } as unknown as HTMLCanvasElement;
  const gl = new Proxy({}, { get: () => () => undefined }) as WebGL2RenderingContext;
  const programs = { plain: {}, adjusted: {}, shaders: [] } as unknown as TilePrograms;
  const r = new TileRenderer(canvas, gl, programs, {
    fetchTile: (docId, level, col, row, signal) => {
      asked.push({ key: `${docId}/${level}/${col}/${row}`, signal });
      return new Promise<Uint8Array>(() => undefined);
    },
    onInvalidate: () => undefined,
    onTileUploaded: () => undefined,
    onError: () => undefined,
  });
  return { r, asked };
}

// 2048 x 1024 at 512, fitted at a quarter into 512 x 256: level 2, one tile; level 1 is 2 x 1 tiles.
const picture = (docId: number) => tiledPicture({
  docId, width: 2048, height: 1024, tileSize: 512,
  levels: [{ width: 2048, height: 1024, cols: 4, rows: 2 }, { width: 1024, height: 512, cols: 2, rows: 1 }, { width: 512, height: 256, cols: 1, rows: 1 }],
}) as TiledPicture;
const viewport = { width: 512, height: 256 };
const fitted = { scale: 0.25, cx: 1024, cy: 512 };
const half = { scale: 0.5, cx: 1024, cy: 512 };

it('asks once for the tiles of a coming picture, which the loader takes up when it is shown', () => {
  const { r, asked } = renderer();
  r.prefetch(picture(2), half, viewport, 1);
  expect(asked.map((a) => a.key)).toEqual(['2/1/0/0', '2/1/1/0']);
  r.setDocument(picture(2));
  r.request(half, viewport, 1);
  expect(asked).toHaveLength(2);
  expect(asked.some((a) => a.signal.aborted)).toBe(false);
  // A taken tile the view no longer wants is given up like any other.
  r.request(fitted, viewport, 1);
  expect(asked.map((a) => [a.key, a.signal.aborted])).toEqual([['2/1/0/0', true], ['2/1/1/0', true], ['2/2/0/0', false]]);
});

it('gives up the tiles asked ahead when another picture comes instead, or the viewer goes', () => {
  const { r, asked } = renderer();
  r.prefetch(picture(2), fitted, viewport, 1);
  r.setDocument(picture(3));
  expect(asked.map((a) => [a.key, a.signal.aborted])).toEqual([['2/2/0/0', true]]);
  r.prefetch(picture(4), fitted, viewport, 1);
  r.prefetch(picture(5), fitted, viewport, 1);
  r.dispose();
  expect(asked.map((a) => [a.key, a.signal.aborted])).toEqual([['2/2/0/0', true], ['4/2/0/0', true], ['5/2/0/0', true]]);
});
