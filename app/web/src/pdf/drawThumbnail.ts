// A PDF's thumbnail: its first page on white, the longer side 220 px, as a JPEG.

import type { PDFDocumentProxy } from 'pdfjs-dist';
import { loadPdf } from './loadPdf';
import { encodeCanvas } from './pageEncoder';
import { releaseCanvas, renderPageCanvas } from './renderPages';

const LONGER_SIDE = 220;
const JPEG_QUALITY = 0.82;

// The scale and the whole-pixel size of a thumbnail of a page `width` × `height` at scale 1.
export function thumbnailSize(width: number, height: number): { scale: number; width: number; height: number } {
  const scale = LONGER_SIDE / Math.max(width, height, Number.EPSILON);
  return { scale, width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

// Without a password callback: a protected PDF gives no thumbnail rather than a question.
export async function drawPdfThumbnail(bytes: ArrayBuffer): Promise<{ jpeg: Blob; pages: number }> {
  const doc: PDFDocumentProxy = await loadPdf(bytes);
  try {
    const page = await doc.getPage(1);
    try {
      const plain = page.getViewport({ scale: 1 });
      const size = thumbnailSize(plain.width, plain.height);
      const canvas = await renderPageCanvas(page, size.scale, size.width, size.height);
      try {
        return { jpeg: await encodeCanvas(canvas, 'image/jpeg', JPEG_QUALITY), pages: doc.numPages };
      } finally {
        releaseCanvas(canvas);
      }
    } finally {
      page.cleanup();
    }
  } finally {
    void doc.destroy();
  }
}
