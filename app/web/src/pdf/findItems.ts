// The text items a search reads, in picture pixels at the page scale, and the reading lines made of
// them. Nothing is rendered; a page is read once while it is kept, and a failed read is forgotten so
// that the next search tries again.

import type { PDFDocumentProxy, PDFPageProxy } from 'pdfjs-dist';
import type { TextContent, TextItem } from 'pdfjs-dist/types/src/display/api';
import type { FindItem, FindLine } from './findRecords';
import { readingLines } from './readingLines';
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

// The pages whose text a document keeps, the least recently read going first: a find over a longer
// document reads the pages beyond again instead of holding every page's text for the window's life.
export const KEPT_PAGES = 1000;

interface KeptPage {
  items: Promise<FindItem[]>;
  // Built once from the items, for pages without retyped lines.
  lines?: Promise<FindLine[]>;
}

const kept = new WeakMap<PDFDocumentProxy, Map<number, KeptPage>>();

function keptPage(doc: PDFDocumentProxy, index: number): KeptPage {
  let pages = kept.get(doc);
  if (!pages) kept.set(doc, (pages = new Map()));
  const known = pages.get(index);
  if (known) {
    // A Map iterates in insertion order: set again, the page becomes the most recently read.
    pages.delete(index);
    pages.set(index, known);
    return known;
  }
  const page: KeptPage = { items: readItems(doc, index) };
  pages.set(index, page);
  page.items.catch(() => {
    if (pages.get(index) === page) pages.delete(index);
  });
  if (pages.size > KEPT_PAGES) pages.delete(pages.keys().next().value as number);
  return page;
}

export function pageFindItems(doc: PDFDocumentProxy, index: number): Promise<FindItem[]> {
  return keptPage(doc, index).items;
}

// The page's reading lines as the PDF has them, without any retyped line.
export function pageReadingLines(doc: PDFDocumentProxy, index: number): Promise<FindLine[]> {
  const page = keptPage(doc, index);
  page.lines ??= page.items.then((items) => readingLines(items));
  return page.lines;
}
