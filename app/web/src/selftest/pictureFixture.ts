// A picture summary as the core answers it, its pyramid halved down to one tile (or cut to fewer
// levels), and tiles of the right length for any of its levels.

import type { ImageSummary } from '../backend/records';
import { tileDimensions, tiledPicture, type TiledPicture } from '../viewer/tiles';

export function summaryOf(docId: number, width: number, height: number, levelCount = Infinity): ImageSummary {
  const tileSize = 256;
  const levels = [];
  let w = width;
  let h = height;
  for (;;) {
    const cols = Math.ceil(w / tileSize);
    const rows = Math.ceil(h / tileSize);
    levels.push({ width: w, height: h, cols, rows });
    if ((cols === 1 && rows === 1) || levels.length === levelCount) break;
    w = Math.ceil(w / 2);
    h = Math.ceil(h / 2);
  }
  return { docId, width, height, tileSize, levels, format: 'png', fileSize: 1234, timings: { decodeMs: 5 }, derived: false };
}

export const pictureOf = (summary: ImageSummary): TiledPicture => tiledPicture(summary)!;

export const wholeTile = (picture: TiledPicture, level: number, col: number, row: number) => {
  const { width, height } = tileDimensions(picture, level, col, row);
  return new Uint8Array(width * height * 4);
};
