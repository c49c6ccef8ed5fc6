// Part of a page drawn at any scale into a canvas: the sharp underlay under a zoomed page picture.

import type { PDFDocumentProxy, RenderTask } from 'pdfjs-dist';
import type { Pending } from './textLayer';

// Draws the page at `scale` with (x, y) of the scaled page at the canvas's top left.
export function drawPdfRegion(doc: PDFDocumentProxy, index: number, scale: number, x: number, y: number, canvas: HTMLCanvasElement): Pending {
  let cancelled = false;
  let task: RenderTask | null = null;
  const done = (async () => {
    const page = await doc.getPage(index + 1);
    try {
      if (cancelled) return;
      const context = canvas.getContext('2d');
      if (!context) throw new Error('canvas unavailable');
      context.fillStyle = '#fff';
      context.fillRect(0, 0, canvas.width, canvas.height);
      const viewport = page.getViewport({ scale, offsetX: -x, offsetY: -y });
      task = page.render({ canvas, canvasContext: context, viewport });
      await task.promise;
    } finally {
      page.cleanup();
    }
  })();
  return {
    done,
    cancel: () => {
      cancelled = true;
      task?.cancel();
    },
  };
}
