// Every page of a document as a page picture, one after another: each is rendered, encoded and handed
// on before the next starts, so only one page's canvas is alive at a time (and the first page's, while
// the window shows it).

import type { PDFDocumentProxy, PDFPageProxy } from 'pdfjs-dist';
import { pageFindItems } from './findItems';
import { encodePagePng } from './pageEncoder';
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

// The first page as drawn, before it is encoded and stored: the window shows it at once. The canvas
// is the receiver's from then on, to release once it is no longer shown.
export type ShowFirst = (canvas: HTMLCanvasElement, size: { width: number; height: number }) => void;

// Answers the number of pages; `onPage` answers false to stop after the page it was given.
export async function renderPdfPages(doc: PDFDocumentProxy, onPage: (page: RenderedPage) => Promise<boolean> | boolean, showFirst?: ShowFirst): Promise<number> {
  const count = doc.numPages;
  for (let index = 0; index < count; index++) {
    const page = await doc.getPage(index + 1);
    let rendered: RenderedPage;
    try {
      const plain = page.getViewport({ scale: 1 });
      const scale = pictureScale(plain.width, plain.height);
      const { width, height } = page.getViewport({ scale });
      // PDF.js's worker reads the text while the page draws here.
      const text = hasText(doc, index);
      const canvas = await renderPageCanvas(page, scale, width, height);
      const shown = index === 0 && showFirst !== undefined;
      if (shown) showFirst(canvas, { width, height });
      try {
        const png = await encodePagePng(canvas);
        rendered = { index, count, png, width, height, hasText: await text, scale };
      } finally {
        if (!shown) releaseCanvas(canvas);
      }
    } finally {
      page.cleanup();
    }
    if ((await onPage(rendered)) === false) break;
  }
  return count;
}
