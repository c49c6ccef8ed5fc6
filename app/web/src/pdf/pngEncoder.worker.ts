// Compresses a drawn page as PNG away from the window's main thread (pageEncoder.ts).

interface Job {
  id: number;
  bitmap: ImageBitmap;
}

self.onmessage = async ({ data: { id, bitmap } }: MessageEvent<Job>) => {
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  try {
    const context = canvas.getContext('2d');
    if (!context) throw new Error('canvas unavailable');
    context.drawImage(bitmap, 0, 0);
    const png = await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer();
    self.postMessage({ id, png }, { transfer: [png] });
  } catch (caught) {
    self.postMessage({ id, error: caught instanceof Error ? caught.message : String(caught) });
  } finally {
    bitmap.close();
    canvas.width = 0;
    canvas.height = 0;
  }
};
