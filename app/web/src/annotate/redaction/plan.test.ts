import { expect, it } from 'vitest';
import type { TiledPicture } from '../../viewer/tiles';
import { blockSize, chooseLevel, previewKey, tilesOf, levelArea } from './plan';

// 20000 × 15000 in tiles of 512, each level half the one before.
const levels = Array.from({ length: 7 }, (_, k) => {
  const width = Math.ceil(20000 / 2 ** k);
  const height = Math.ceil(15000 / 2 ** k);
  return { width, height, cols: Math.ceil(width / 512), rows: Math.ceil(height / 512) };
});
const picture: TiledPicture = { docId: 7, width: 20000, height: 15000, tileSize: 512, levels };

it.each([
  ['pixelate', { x: 0, y: 0, width: 10, height: 10 }, 4],
  ['pixelate', { x: 0, y: 0, width: 100, height: -61 }, 11],
  ['erase', { x: 0, y: 0, width: 64, height: 10 }, 1],
  ['erase', { x: 0, y: 0, width: 512, height: 10 }, 4],
] as const)('a %s block for %j is %d', (mode, region, block) => {
  expect(blockSize(mode, region)).toBe(block);
});

it('reads a level no finer than a third of a block, coarser when the region would need more than 12 tiles', () => {
  expect(chooseLevel(picture, { x: 0, y: 0, width: 60, height: 60 }, 10, 0)).toBe(1);
  expect(chooseLevel(picture, { x: 0, y: 0, width: 60, height: 60 }, 5, 0)).toBe(0);
  // 6000 × 3000 at a block of 4: level 0 needs 12 × 7 tiles, level 1 6 × 4, level 2 3 × 2.
  const wide = { x: 100, y: 100, width: 6000, height: 3000 };
  expect(chooseLevel(picture, wide, 4, 0)).toBe(2);
  expect(tilesOf(picture, levelArea(picture, 2, wide, 0))).toHaveLength(6);
});

it('keys a preview by picture, mode, region, block, frame and overlapping pictures', () => {
  const region = { x: 1, y: 2, width: 30, height: 40 };
  expect(previewKey(3, 'pixelate', false, region, 5, null, [])).toBe('3:pixelate:1,2,30,40:5');
  expect(previewKey(3, 'erase', true, region, 1, 4, [
    { number: 0, bounds: { x: 0, y: 0, width: 9, height: 8 }, rotation: 0, opacity: 1 },
    { number: 1, bounds: { x: 5, y: 5, width: 2, height: 2 }, rotation: 30, opacity: 0.5 },
  ])).toBe('3:eraseo:1,2,30,40:1:f4:0@0,0,9,8,0,1;1@5,5,2,2,30,0.5');
});
