import { describe, expect, it, vi } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import type { PDFDocumentProxy } from 'pdfjs-dist';
import { NO_BROWSING, type FolderListing } from '../main/listing';
import { PdfDocuments, type PdfHost } from './pdfDocuments';
import { PdfPasswordCancelled } from './loadPdf';
import type { RenderedPage, ShowFirst } from './renderPages';

const page = (index: number, count: number): RenderedPage => ({
  index, count, png: new Uint8Array([0x89]), width: 1700.4, height: 2399.6, hasText: index % 2 === 0, scale: 2.85,
});

// A window that lists whatever it is given and shows the first entry of a shown listing.
function windowOf(count: number) {
  let listing: FolderListing | null = null;
  let shown: string | null = null;
  const listed: number[] = [];
  const annotations = new Map<string, Annotation[]>();
  const host: PdfHost = {
    calls: {
      readPdf: vi.fn(async () => new ArrayBuffer(8)),
      writePdfPage: vi.fn(async (_pdf: string, index: number) => `/tmp/Lorvane-pdf/1-0/Doc p${String(index + 1).padStart(4, '0')}.png`),
      recentAdd: vi.fn(async () => undefined),
    },
    askPassword: vi.fn(async () => null),
    notify: vi.fn(),
    reportError: vi.fn(),
    setLoading: vi.fn(),
    listPages: vi.fn(async (paths: readonly string[], show: boolean) => {
      listed.push(paths.length);
      listing = { listingId: listed.length, folder: '', entries: paths.map((path) => ({ path, name: path, size: 0, modifiedMs: 0, width: null, height: null })), selectedIndex: 0 };
      if (show) shown = paths[0];
      return listing;
    }),
    listing: () => listing,
    openListed: vi.fn(async (path: string) => void (shown = path)),
    shownPath: () => shown,
    annotationsOf: (path) => annotations.get(path) ?? [],
    nestInFolder: vi.fn(),
  };
  // The first page's canvas as PDF.js would hand it over, drawn before anything is stored.
  const drawn = { width: 1700, height: 2399 } as HTMLCanvasElement;
  const render = vi.fn(async (_doc: PDFDocumentProxy, onPage: (p: RenderedPage) => Promise<boolean> | boolean, showFirst?: ShowFirst) => {
    showFirst?.(drawn, { width: 1700.4, height: 2399.6 });
    for (let i = 0; i < count; i++) if ((await onPage(page(i, count))) === false) break;
    return count;
  });
  const proxy = { numPages: count } as PDFDocumentProxy;
  const load = vi.fn(async () => proxy);
  return { host, listed, render, load, annotations, drawn, shown: () => shown, leave: () => void (listing = null), documents: new PdfDocuments(host, { load, render }) };
}

describe('opening a PDF', () => {
  it('shows page 1 at once and lists the rest after pages 4, 16, 48, 80 and 100', async () => {
    const w = windowOf(100);
    await w.documents.open('/d/Doc.pdf');
    expect(w.listed).toEqual([1, 4, 16, 48, 80, 100]);
    expect(w.shown()).toMatch(/Doc p0001\.png$/);
    expect(w.host.calls.recentAdd).toHaveBeenCalledWith('/d/Doc.pdf', { fileType: 'pdf', width: 1700, height: 2400 });
    const last = '/tmp/Lorvane-pdf/1-0/Doc p0100.png';
    expect(w.documents.pageOf(last)).toMatchObject({ pdf: '/d/Doc.pdf', index: 99, scale: 2.85 });
    expect(w.documents.withText.has(last)).toBe(false);
    expect(w.host.setLoading).toHaveBeenLastCalledWith(false);
  });

  it('stays within the folder it was chosen in, which it tells instead of adding itself to the recent files', async () => {
    const w = windowOf(5);
    const folder = { ...NO_BROWSING, listing: { listingId: 9, folder: '/d', entries: [], selectedIndex: 0 }, index: 3 };
    await w.documents.open('/d/Doc.pdf', 0, folder);
    expect(w.host.nestInFolder).toHaveBeenCalledExactlyOnceWith({ parent: folder, pdf: '/d/Doc.pdf', pages: 5 });
    expect(w.host.calls.recentAdd).not.toHaveBeenCalled();
    await w.documents.open('/d/Doc.pdf', 0, folder);
    expect(w.host.nestInFolder).toHaveBeenLastCalledWith({ parent: folder, pdf: '/d/Doc.pdf', pages: 5 });
    await w.documents.open('/d/Doc.pdf');
    expect(w.host.nestInFolder).toHaveBeenCalledTimes(2);
  });

  it('lists a one-page PDF once', async () => {
    const w = windowOf(1);
    await w.documents.open('/d/One.pdf');
    expect(w.listed).toEqual([1]);
  });

  it('opens the asked page once it exists, and lists the pages again at once the next time', async () => {
    const w = windowOf(20);
    await w.documents.open('/d/Doc.pdf', 9);
    expect(w.shown()).toMatch(/Doc p0010\.png$/);
    expect(w.listed).toEqual([1, 4, 10, 16, 20]);
    w.listed.length = 0;
    await w.documents.open('/d/Doc.pdf', 2);
    expect(w.load).toHaveBeenCalledTimes(1);
    expect(w.listed).toEqual([20]);
    expect(w.shown()).toMatch(/Doc p0003\.png$/);
  });

  it('stops rendering after the page in progress when the window leaves the PDF\'s listing', async () => {
    const w = windowOf(50);
    vi.mocked(w.host.calls.writePdfPage).mockImplementation(async (_pdf, index) => {
      if (index === 5) w.leave();
      return `/p/Doc p${index}.png`;
    });
    await w.documents.open('/d/Doc.pdf');
    expect(w.host.calls.writePdfPage).toHaveBeenCalledTimes(6);
  });

  it('says nothing when the password sheet is cancelled, and names a damaged file', async () => {
    const w = windowOf(1);
    w.load.mockRejectedValueOnce(new PdfPasswordCancelled());
    await w.documents.open('/d/Locked.pdf');
    expect(w.host.notify).not.toHaveBeenCalled();
    expect(w.host.reportError).not.toHaveBeenCalled();
    w.load.mockRejectedValueOnce(Object.assign(new Error('Invalid PDF structure.'), { name: 'InvalidPDFException' }));
    await w.documents.open('/d/Broken.pdf');
    expect(w.host.notify).toHaveBeenCalledWith('pdf', 'This PDF could not be opened', 'The file is damaged or is not a PDF.');
    expect(w.host.setLoading).toHaveBeenLastCalledWith(false);
  });

  it('shows the core\'s failure to read the file, and forgets a PDF whose page could not be stored', async () => {
    const w = windowOf(3);
    vi.mocked(w.host.calls.readPdf).mockRejectedValueOnce({ code: 'invalid', message: 'this PDF is too large' });
    await w.documents.open('/d/Huge.pdf');
    expect(w.host.reportError).toHaveBeenCalledWith({ code: 'invalid', message: 'this PDF is too large' });
    vi.mocked(w.host.calls.writePdfPage).mockRejectedValueOnce({ code: 'io', message: 'disk full' });
    await w.documents.open('/d/Doc.pdf');
    expect(w.host.reportError).toHaveBeenLastCalledWith({ code: 'io', message: 'disk full' });
    expect(w.documents.documents.has('/d/Doc.pdf')).toBe(false);
  });
});

describe('the first page before its picture', () => {
  it('shows as drawn before the page is stored, and stays over the stage until the viewer has drawn the listed picture', async () => {
    const w = windowOf(2);
    let shownWhileStoring: unknown = null;
    vi.mocked(w.host.calls.writePdfPage).mockImplementationOnce(async () => {
      shownWhileStoring = w.documents.firstPage.shown;
      return '/tmp/Lorvane-pdf/1-0/Doc p0001.png';
    });
    await w.documents.open('/d/Doc.pdf');
    expect(shownWhileStoring).toEqual({ canvas: w.drawn, width: 1700.4, height: 2399.6 });
    expect(w.documents.firstPage.shown?.canvas).toBe(w.drawn);
    w.documents.firstPage.pictureComplete();
    expect(w.documents.firstPage.shown).toBeNull();
    expect(w.drawn.width).toBe(0);
  });

  it.each([
    ['its page cannot be stored', (w: ReturnType<typeof windowOf>) => vi.mocked(w.host.calls.writePdfPage).mockRejectedValueOnce({ code: 'io', message: 'disk full' })],
    ['its page cannot be listed', (w: ReturnType<typeof windowOf>) => vi.mocked(w.host.listPages).mockResolvedValueOnce(null)],
  ])('goes at once when %s', async (_, fail) => {
    const w = windowOf(2);
    fail(w);
    await w.documents.open('/d/Doc.pdf');
    expect(w.documents.firstPage.shown).toBeNull();
    expect(w.drawn.width).toBe(0);
  });
});

describe('pages of an open PDF', () => {
  it('steps to a page once its picture is listed, clamped to the document', async () => {
    const w = windowOf(12);
    const proxy = { numPages: 12 } as PDFDocumentProxy;
    w.load.mockResolvedValueOnce(proxy);
    await w.documents.open('/d/Doc.pdf');
    const first = '/tmp/Lorvane-pdf/1-0/Doc p0001.png';
    const waits: number[] = [];
    await w.documents.goTo(first, 99, async (ms) => void waits.push(ms));
    expect(w.shown()).toMatch(/Doc p0012\.png$/);
    await w.documents.goTo(first, -4, async (ms) => void waits.push(ms));
    expect(w.shown()).toBe(first);
    expect(waits).toEqual([]);
    expect(w.documents.titleOf(first)).toEqual({ name: 'Doc.pdf — page 1 of 12', path: '/d/Doc.pdf' });
    expect(w.documents.titleOf('/p/other.png')).toBeNull();
  });

  it('gives up after 15 s when the page never comes', async () => {
    const w = windowOf(3);
    w.load.mockResolvedValueOnce({ numPages: 9 } as PDFDocumentProxy);
    await w.documents.open('/d/Doc.pdf');
    let waited = 0;
    await w.documents.goTo('/tmp/Lorvane-pdf/1-0/Doc p0001.png', 7, async (ms) => void (waited += ms));
    expect(waited).toBe(15_000);
    expect(w.shown()).toMatch(/Doc p0001\.png$/);
  });

  it('finds the lines retyped on any page by their new text, and searches again when the shown page\'s change', async () => {
    const w = windowOf(3);
    await w.documents.open('/d/Doc.pdf');
    const [first, , third] = w.documents.documents.get('/d/Doc.pdf')!.pages;
    const box = { x: 10, y: 10, width: 200, height: 30 };
    const retyped = (id: string, content: string): Annotation => ({
      id, kind: 'text', position: { x: 10, y: 14 }, content, size: 20, color: { r: 0, g: 0, b: 0, a: 255 }, outline: { r: 0, g: 0, b: 0, a: 0 },
      line: { box, baseline: 30, text: 'Old words', family: 'serif', bold: false, weight: 400, italic: false, tracking: 0, paper: { r: 255, g: 255, b: 255, a: 255 } },
    });
    w.annotations.set(third, [retyped('t', 'New words')]);
    vi.useFakeTimers();
    try {
      w.documents.followShown();
      w.documents.find.show();
      w.documents.find.setQuery('new words');
      await vi.advanceTimersByTimeAsync(120);
      expect(w.documents.find.matches).toEqual([{ page: 2, line: 0, parts: [], box }]);
      w.annotations.set(first, [retyped('f', 'Brand new words')]);
      w.documents.followShown();
      await vi.advanceTimersByTimeAsync(120);
      expect(w.documents.find.matches.map((m) => m.page)).toEqual([0, 2]);
      expect(w.documents.find.cursor).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });
});
