// Decoded pictures: their pixels halved into the same pyramid levels as a generated picture's, and cut
// into the same tiles.

import { pyramidLevels, tileBounds, type Level, type Tile } from './picture';

export interface Raster {
  width: number;
  height: number;
  // Four bytes a pixel, row after row.
  rgba: Uint8Array | Uint8ClampedArray;
}

// Each pixel of the next level is the rounded mean of the up to 2×2 pixels it covers. On an odd edge
// the last column or row is taken twice, which weighs the pixels it does cover alike.
function halve(source: Raster, width: number, height: number): Raster {
  const rgba = new Uint8Array(width * height * 4);
  const from = source.rgba;
  for (let y = 0; y < height; y++) {
    const top = 2 * y * source.width * 4;
    const bottom = Math.min(2 * y + 1, source.height - 1) * source.width * 4;
    for (let x = 0; x < width; x++) {
      const left = 2 * x * 4;
      const right = Math.min(2 * x + 1, source.width - 1) * 4;
      const at = (y * width + x) * 4;
      for (let channel = 0; channel < 4; channel++) {
        const sum = from[top + left + channel] + from[top + right + channel] + from[bottom + left + channel] +
          from[bottom + right + channel];
        rgba[at + channel] = Math.round(sum / 4);
      }
    }
  }
  return { width, height, rgba };
}

export interface RasterPyramid {
  levels: Level[];
  tile(level: number, col: number, row: number): Tile | null;
}

// Levels are made when first asked for, so that opening a picture costs only its full size.
export function rasterPyramid(picture: Raster): RasterPyramid {
  const levels = pyramidLevels(picture.width, picture.height);
  const rasters: Raster[] = [picture];
  const rasterAt = (level: number) => {
    while (rasters.length <= level) {
      const { width, height } = levels[rasters.length];
      rasters.push(halve(rasters[rasters.length - 1], width, height));
    }
    return rasters[level];
  };
  return {
    levels,
    tile(level, col, row) {
      const bounds = tileBounds(levels, level, col, row);
      if (!bounds) return null;
      const source = rasterAt(level);
      const rgba = new Uint8Array(bounds.width * bounds.height * 4);
      for (let y = 0; y < bounds.height; y++) {
        const from = ((bounds.y + y) * source.width + bounds.x) * 4;
        rgba.set(source.rgba.subarray(from, from + bounds.width * 4), y * bounds.width * 4);
      }
      return { width: bounds.width, height: bounds.height, rgba };
    },
  };
}
