// The page's own links in picture pixels: web addresses and jumps to pages of the same document.

import type { PDFDocumentProxy } from 'pdfjs-dist';

export interface PdfLinkBox {
  x: number;
  y: number;
  w: number;
  h: number;
  // The PDF annotation id of a link that comes from the page.
  id?: string;
  url?: string;
  // 0-based page.
  page?: number;
  // The link note a link the user made or changed comes from.
  note?: string;
}

interface LinkAnnotation {
  subtype?: string;
  id?: string;
  rect?: number[];
  url?: string;
  unsafeUrl?: string;
  dest?: unknown;
}

async function targetPage(doc: PDFDocumentProxy, dest: unknown): Promise<number | null> {
  const explicit = typeof dest === 'string' ? await doc.getDestination(dest) : dest;
  if (!Array.isArray(explicit) || explicit.length === 0) return null;
  const [ref] = explicit as unknown[];
  if (Number.isInteger(ref)) return ref as number;
  if (ref && typeof ref === 'object') return doc.getPageIndex(ref as Parameters<PDFDocumentProxy['getPageIndex']>[0]);
  return null;
}

export async function loadPdfLinks(doc: PDFDocumentProxy, index: number, scale: number): Promise<PdfLinkBox[]> {
  const page = await doc.getPage(index + 1);
  const viewport = page.getViewport({ scale });
  const annotations = (await page.getAnnotations({ intent: 'display' })) as LinkAnnotation[];
  const links: PdfLinkBox[] = [];
  for (const a of annotations) {
    if (a.subtype !== 'Link' || !a.rect) continue;
    const [x1, y1, x2, y2] = viewport.convertToViewportRectangle(a.rect);
    const box = { x: Math.min(x1, x2), y: Math.min(y1, y2), w: Math.abs(x2 - x1), h: Math.abs(y2 - y1), ...(a.id ? { id: a.id } : {}) };
    const url = a.url ?? a.unsafeUrl;
    if (url) links.push({ ...box, url });
    else if (a.dest !== undefined) {
      const page = await targetPage(doc, a.dest).catch(() => null);
      if (page !== null) links.push({ ...box, page });
    }
  }
  return links;
}
