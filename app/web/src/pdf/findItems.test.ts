import type { PDFDocumentProxy } from 'pdfjs-dist';
import { describe, expect, it } from 'vitest';
import { KEPT_PAGES, pageFindItems, pageReadingLines } from './findItems';

// A document whose page n holds the one word "page n"; `reads` records every page read.
function documentOf(pages: number) {
  const reads: number[] = [];
  const doc = {
    numPages: pages,
    getPage: async (number: number) => {
      reads.push(number - 1);
      return {
        getViewport: ({ scale }: { scale: number }) => ({ width: 100 * scale, height: 100 * scale, transform: [scale, 0, 0, -scale, 0, 100 * scale] }),
        streamTextContent: () => new ReadableStream({
          start(controller) {
            controller.enqueue({ items: [{ str: `page ${number}`, transform: [10, 0, 0, 10, 5, 50], width: 30 }], styles: {}, lang: null });
            controller.close();
          },
        }),
        cleanup: () => undefined,
      };
    },
  } as unknown as PDFDocumentProxy;
  return { doc, reads };
}

describe('the text a document keeps for find', () => {
  it('builds a page\'s reading lines once, from the items read once', async () => {
    const { doc, reads } = documentOf(3);
    const lines = pageReadingLines(doc, 1);
    expect(pageReadingLines(doc, 1)).toBe(lines);
    expect((await lines).map((line) => line.text)).toEqual(['page 2']);
    await pageFindItems(doc, 1);
    expect(reads).toEqual([1]);
  });

  it('lets go of the least recently read page past its bound, and reads it again when asked', async () => {
    const { doc, reads } = documentOf(KEPT_PAGES + 1);
    for (let page = 0; page < KEPT_PAGES; page++) await pageReadingLines(doc, page);
    // Page 0 read again becomes the most recent: page 1 is the one let go.
    await pageReadingLines(doc, 0);
    await pageReadingLines(doc, KEPT_PAGES);
    reads.length = 0;
    await pageReadingLines(doc, 0);
    await pageReadingLines(doc, KEPT_PAGES);
    expect(reads).toEqual([]);
    await pageReadingLines(doc, 1);
    expect(reads).toEqual([1]);
  });
});
