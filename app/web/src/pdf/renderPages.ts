// Every page of a document as a page picture, one after another: each is rendered, encoded and handed
// on before the next starts, so only one page's canvas is alive at a time.

import type { PDFDocumentProxy, PDFPageProxy } from 'pdfjs-dist';
import { pageFindItems } from './findItems';
import { pictureScale } from './pageScale';

export interface RenderedPage {
  index: number;
  count: number;
  png: Uint8Array;
  // The picture's size before rounding down to whole pixels.
  width: number;
  height: number;
  hasText: boolean;
  scale: number;
}

// Read as a search reads it and kept for the search: a find over pages already shown reads nothing again.
async function hasText(doc: PDFDocumentProxy, index: number): Promise<boolean> {
  try {
    const items = await pageFindItems(doc, index);
    return items.some((item) => item.str.trim() !== '');
  } catch {
    console.warn('PDF text could not be read');
    return false;
  }
}

export function encodeCanvas(canvas: HTMLCanvasElement, type = 'image/png', quality?: number): Promise<Blob> {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (!blob || blob.size === 0) reject(new Error('could not encode the page'));
      else resolve(blob);
    }, type, quality);
  });
}

// A canvas gives its memory back only when it is sized down, not when it is dropped.
export const releaseCanvas = (canvas: HTMLCanvasElement) => {
  canvas.width = 0;
  canvas.height = 0;
};

// Draws page `index` on white at `scale` into a new canvas of the page's whole size.
export async function renderPageCanvas(page: PDFPageProxy, scale: number, width: number, height: number): Promise<HTMLCanvasElement> {
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.floor(width));
  canvas.height = Math.max(1, Math.floor(height));
  const context = canvas.getContext('2d');
  if (!context) throw new Error('canvas unavailable');
  context.fillStyle = '#fff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  try {
    await page.render({ canvas, canvasContext: context, viewport: page.getViewport({ scale }) }).promise;
  } catch (caught) {
    releaseCanvas(canvas);
    throw caught;
  }
  return canvas;
}

// Answers the number of pages; `onPage` answers false to stop after the page it was given.
export async function renderPdfPages(doc: PDFDocumentProxy, onPage: (page: RenderedPage) => Promise<boolean> | boolean): Promise<number> {
  const count = doc.numPages;
  for (let index = 0; index < count; index++) {
    const page = await doc.getPage(index + 1);
    let rendered: RenderedPage;
    try {
      const plain = page.getViewport({ scale: 1 });
      const scale = pictureScale(plain.width, plain.height);
      const { width, height } = page.getViewport({ scale });
      // The worker reads the text while the page draws and encodes here.
      const text = hasText(doc, index);
      const canvas = await renderPageCanvas(page, scale, width, height);
      try {
        const png = new Uint8Array(await (await encodeCanvas(canvas)).arrayBuffer());
        rendered = { index, count, png, width, height, hasText: await text, scale };
      } finally {
        releaseCanvas(canvas);
      }
    } finally {
      page.cleanup();
    }
    if ((await onPage(rendered)) === false) break;
  }
  return count;
}
