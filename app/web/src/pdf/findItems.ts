// The text items a search reads, in picture pixels at the page scale. Nothing is rendered; each page
// is read once per document and kept, and a failed read is forgotten so that the next search tries again.

import type { PDFDocumentProxy, PDFPageProxy } from 'pdfjs-dist';
import type { TextContent, TextItem } from 'pdfjs-dist/types/src/display/api';
import type { FindItem } from './findRecords';
import { pictureScale } from './pageScale';

type Matrix = number[];

// The product of two PDF transforms [a b c d e f]: `m` after `n`.
export function transformed(m: Matrix, n: Matrix): Matrix {
  return [
    m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3], m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

const TEXT_OPTIONS = { includeMarkedContent: true, disableNormalization: true } as const;

// A page's text content with marked content and without normalisation. Read from PDF.js's stream by
// hand: its own reader iterates the stream with for-await, which WebKitGTK's streams do not offer.
export async function readTextContent(page: PDFPageProxy): Promise<TextContent> {
  const reader = page.streamTextContent(TEXT_OPTIONS).getReader() as ReadableStreamDefaultReader<TextContent>;
  const content: TextContent = { items: [], styles: {}, lang: null };
  for (;;) {
    const { value, done } = await reader.read();
    if (done) return content;
    content.lang ??= value.lang;
    Object.assign(content.styles, value.styles);
    content.items.push(...value.items);
  }
}

export const isTextItem = (item: object): item is TextItem => 'str' in item;

const cache = new WeakMap<PDFDocumentProxy, Map<number, Promise<FindItem[]>>>();

async function readItems(doc: PDFDocumentProxy, index: number): Promise<FindItem[]> {
  const page = await doc.getPage(index + 1);
  try {
    const plain = page.getViewport({ scale: 1 });
    const scale = pictureScale(plain.width, plain.height);
    const viewport = page.getViewport({ scale });
    const content = await readTextContent(page);
    // Every text item keeps its place, empty ones too: a match names its item by the same index as the
    // text layer's elements.
    return content.items.filter(isTextItem).map((item) => {
      const m = transformed(viewport.transform, item.transform);
      return { str: item.str, x: m[4], baseline: m[5], size: Math.hypot(m[2], m[3]) || 1, w: item.width * scale };
    });
  } finally {
    page.cleanup();
  }
}

export function pageFindItems(doc: PDFDocumentProxy, index: number): Promise<FindItem[]> {
  let pages = cache.get(doc);
  if (!pages) cache.set(doc, (pages = new Map()));
  const known = pages.get(index);
  if (known) return known;
  const reading = readItems(doc, index);
  pages.set(index, reading);
  reading.catch(() => pages.delete(index));
  return reading;
}
