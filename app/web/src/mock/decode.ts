// Pictures decoded by the browser itself, to the unpremultiplied RGBA bytes the core's tiles carry.

import type { Raster } from './raster';

// An offscreen canvas where the engine offers one with a 2D context, a page canvas otherwise.
function context2d(width: number, height: number): OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D | null {
  const offscreen = typeof OffscreenCanvas === 'undefined' ? null : new OffscreenCanvas(width, height).getContext('2d');
  if (offscreen) return offscreen;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas.getContext('2d');
}

export async function decodeInBrowser(bytes: ArrayBuffer): Promise<Raster> {
  const bitmap = await createImageBitmap(new Blob([bytes]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
  try {
    const { width, height } = bitmap;
    const context = context2d(width, height);
    if (!context) throw new Error('the browser has no 2D canvas');
    context.drawImage(bitmap, 0, 0);
    return { width, height, rgba: context.getImageData(0, 0, width, height).data };
  } finally {
    bitmap.close();
  }
}
