// Computing a redaction preview from the picture's own pixels: the tiles of the chosen level gathered
// into one raster, the pasted pictures over the region composited on top, then pixelated or erased.

import { tileDimensions, tileKey, type TiledPicture } from '../../viewer/tiles';
import type { ImageAnnotation, Rect } from '../geometry/types';
import { BoundedMap, PICTURE_LIMIT, PREVIEW_LIMIT, TileStore, TileUnavailable } from './caches';
import { blockSize, chooseLevel, levelArea, previewKey, tilesOf, type LevelArea, type Overlap, type PreviewMode } from './plan';
import { eraseEllipse, eraseRect, newRaster, pixelate, type Raster } from './raster';

export interface PreviewSource {
  picture: TiledPicture;
  fetchTile: (docId: number, level: number, col: number, row: number) => Promise<Uint8Array>;
  // The document's pasted pictures, composited where they overlap a region.
  pictures: readonly ImageAnnotation[];
}

// A finished preview: its pixels, and where they are drawn in picture pixels.
export interface PreviewImage {
  raster: Raster;
  place: Rect;
  // Block pixels are drawn without smoothing.
  blocky: boolean;
}

export type PreviewResult = { image: PreviewImage } | { retryAt: number };

// Per page, shared by every layer.
const tiles = new TileStore();
const previews = new BoundedMap<string, PreviewImage>(PREVIEW_LIMIT, false);
const pictures = new BoundedMap<string, Promise<CanvasImageSource | null>>(PICTURE_LIMIT, false);
const pictureNumbers = new Map<string, number>();

const overlaps = (a: Rect, b: Rect) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

function overlapping(source: PreviewSource, region: Rect): Array<{ annotation: ImageAnnotation; overlap: Overlap }> {
  return source.pictures.filter((p) => overlaps(p.bounds, region)).map((annotation) => {
    if (!pictureNumbers.has(annotation.src)) pictureNumbers.set(annotation.src, pictureNumbers.size);
    return {
      annotation,
      overlap: { number: pictureNumbers.get(annotation.src)!, bounds: annotation.bounds, rotation: annotation.rotation ?? 0, opacity: annotation.opacity ?? 1 },
    };
  });
}

export function keyFor(source: PreviewSource, mode: PreviewMode, elliptical: boolean, region: Rect): string {
  return previewKey(source.picture.docId, mode, elliptical, region, blockSize(mode, region), null,
    overlapping(source, region).map((o) => o.overlap));
}

export const cachedPreview = (key: string) => previews.get(key);

async function gather(source: PreviewSource, area: LevelArea): Promise<Raster> {
  const { picture } = source;
  const out = newRaster(area.width, area.height);
  const wanted = tilesOf(picture, area);
  const fetched = await Promise.allSettled(wanted.map(({ col, row }) =>
    tiles.get(tileKey(picture.docId, area.level, col, row), () => source.fetchTile(picture.docId, area.level, col, row).then((bytes) => {
      const size = tileDimensions(picture, area.level, col, row);
      if (bytes.length !== size.width * size.height * 4) throw new Error('tile of the wrong length');
      return bytes;
    }))));
  const failed = fetched.flatMap((f) => (f.status === 'rejected' ? [f.reason] : []));
  if (failed.length) {
    throw new TileUnavailable(Math.max(...failed.map((e) => (e instanceof TileUnavailable ? e.retryAt : Date.now() + 2000))));
  }
  const t = picture.tileSize;
  wanted.forEach(({ col, row }, i) => {
    const bytes = (fetched[i] as PromiseFulfilledResult<Uint8Array>).value;
    const size = tileDimensions(picture, area.level, col, row);
    for (let y = Math.max(area.y, row * t); y < Math.min(area.y + area.height, row * t + size.height); y++) {
      const x0 = Math.max(area.x, col * t);
      const x1 = Math.min(area.x + area.width, col * t + size.width);
      const from = ((y - row * t) * size.width + (x0 - col * t)) * 4;
      out.data.set(bytes.subarray(from, from + (x1 - x0) * 4), ((y - area.y) * area.width + (x0 - area.x)) * 4);
    }
  });
  return out;
}

function loadPicture(src: string): Promise<CanvasImageSource | null> {
  let loading = pictures.get(src);
  if (!loading) {
    loading = new Promise((resolve) => {
      const image = new Image();
      image.onload = () => resolve(image);
      image.onerror = () => resolve(null);
      image.src = src;
    });
    pictures.set(src, loading);
  }
  return loading;
}

// The pasted pictures drawn over the gathered pixels as the layer draws them: placed, turned, faded.
async function composite(raster: Raster, area: LevelArea, over: readonly ImageAnnotation[]): Promise<Raster> {
  if (over.length === 0 || typeof document === 'undefined') return raster;
  const canvas = document.createElement('canvas');
  canvas.width = raster.width;
  canvas.height = raster.height;
  const context = canvas.getContext('2d');
  if (!context) return raster;
  context.putImageData(new ImageData(new Uint8ClampedArray(raster.data), raster.width, raster.height), 0, 0);
  for (const annotation of over) {
    const image = await loadPicture(annotation.src);
    if (!image) continue;
    const b = annotation.bounds;
    context.save();
    context.globalAlpha = Math.max(0, Math.min(1, annotation.opacity ?? 1));
    context.scale(1 / area.fx, 1 / area.fy);
    context.translate(-area.x * area.fx + b.x + b.width / 2, -area.y * area.fy + b.y + b.height / 2);
    context.rotate(((annotation.rotation ?? 0) * Math.PI) / 180);
    context.drawImage(image, -b.width / 2, -b.height / 2, b.width, b.height);
    context.restore();
  }
  const data = context.getImageData(0, 0, raster.width, raster.height).data;
  return { width: raster.width, height: raster.height, data: new Uint8ClampedArray(data) };
}

// The preview of one redaction over `region` (whole picture pixels inside the picture), from the
// cache or computed; when a tile cannot be had, the time to try again.
export async function computePreview(source: PreviewSource, mode: PreviewMode, elliptical: boolean, region: Rect): Promise<PreviewResult> {
  const key = keyFor(source, mode, elliptical, region);
  const known = previews.get(key);
  if (known) return { image: known };
  const block = blockSize(mode, region);
  const margin = mode === 'erase' ? 1 : 0;
  const level = chooseLevel(source.picture, region, block, margin);
  const area = levelArea(source.picture, level, region, margin);
  let raster: Raster;
  try {
    raster = await composite(await gather(source, area), area, overlapping(source, region).map((o) => o.annotation));
  } catch (error) {
    if (error instanceof TileUnavailable) return { retryAt: error.retryAt };
    throw error;
  }
  const inner = levelArea(source.picture, level, region, 0);
  let image: PreviewImage;
  if (mode === 'pixelate') {
    const levelBlock = Math.max(1, block / inner.fx);
    const blocks = pixelate(raster, levelBlock);
    image = { raster: blocks, place: { x: inner.x * inner.fx, y: inner.y * inner.fy, width: blocks.width * block, height: blocks.height * block }, blocky: true };
  } else {
    const framed = { raster, x: inner.x - area.x, y: inner.y - area.y, width: inner.width, height: inner.height };
    image = { raster: elliptical ? eraseEllipse(framed) : eraseRect(framed), place: { x: inner.x * inner.fx, y: inner.y * inner.fy, width: inner.width * inner.fx, height: inner.height * inner.fy }, blocky: false };
  }
  previews.set(key, image);
  return { image };
}
