// A PDF chosen in a folder listing, through the window: its pages become the listing while the
// folder stays within reach, and leaving it for another entry goes back to the folder.
import { beforeEach, expect, it, vi, type Mock } from 'vitest';
import { WindowController, type WindowCalls } from '../main/windowController';
import type { RenderedPage } from './renderPages';

const pageCount = vi.hoisted(() => ({ value: 3 }));
vi.mock('./loadPdf', async (original) => ({ ...(await original<typeof import('./loadPdf')>()), loadPdf: async () => ({ numPages: pageCount.value }) }));
vi.mock('./renderPages', () => ({
  renderPdfPages: async (_doc: unknown, onPage: (page: RenderedPage) => Promise<boolean> | boolean) => {
    const count = pageCount.value;
    for (let index = 0; index < count; index++) {
      const go = await onPage({ index, count, png: new Uint8Array([1]), width: 10, height: 10, hasText: false, scale: 2 });
      if (!go) break;
    }
    return count;
  },
}));

const FOLDER = ['/f/a.png', '/f/doc.pdf', '/f/c.png'];
let listings = 0;
const listingOf = (folder: string, paths: readonly string[]) => ({
  listingId: ++listings, folder, selectedIndex: 0,
  entries: paths.map((path) => ({ path, name: path.split('/').pop()!, size: 1, modifiedMs: 0, width: 10, height: 10 })),
});

function windowIn(over: Partial<Record<keyof WindowCalls, Mock>> = {}) {
  const calls = {
    openImage: vi.fn(async (path: string) => ({ docId: ++listings, path, fileName: path.split('/').pop(), width: 10, height: 10 })),
    listFolder: vi.fn(async () => listingOf('/f', FOLDER)),
    listPaths: vi.fn(async (paths: string[]) => listingOf('', paths)),
    readPdf: vi.fn(async () => new ArrayBuffer(4)),
    writePdfPage: vi.fn(async (_pdf: string, index: number) => `/tmp/Lorvane-pdf/1/doc p${String(index + 1).padStart(4, '0')}.png`),
    preloadImages: vi.fn(async () => undefined),
    closeImage: vi.fn(async () => undefined),
    setWindowDirty: vi.fn(async () => undefined),
    recentAdd: vi.fn(async () => undefined),
    ...over,
  } as Record<keyof WindowCalls, Mock>;
  return { calls, controller: new WindowController(calls as unknown as WindowCalls) };
}

// The window browsing the folder, then showing the PDF chosen in it.
async function inPdf(over: Partial<Record<keyof WindowCalls, Mock>> = {}) {
  const w = windowIn(over);
  await w.controller.openPath('/f/a.png');
  await w.controller.openEntry(1);
  return w;
}

const shown = (c: WindowController) => c.workspace.current?.path;

beforeEach(() => {
  pageCount.value = 3;
});

it('shows a PDF chosen in a folder as its pages, keeps the folder under them, and opens its page strip from the PDF\'s own cell', async () => {
  const { controller, calls } = await inPdf();
  expect(shown(controller)).toBe('/tmp/Lorvane-pdf/1/doc p0001.png');
  expect(controller.workspace.browsing.listing?.entries).toHaveLength(3);
  expect(controller.pdfFolder.context).toMatchObject({ pdf: '/f/doc.pdf', pages: 3, stripOpen: false, parent: { index: 1 } });
  expect(controller.pdfFolder.context?.parent.listing?.entries.map((e) => e.path)).toEqual(FOLDER);
  expect(calls.recentAdd).not.toHaveBeenCalledWith('/f/doc.pdf', expect.anything());
  // Closed, the keys and the grid browse the folder; open, the pages.
  expect(controller.browsed).toBe(controller.pdfFolder.context?.parent);
  await controller.openFolderEntry(1);
  expect(controller.pdfFolder.context?.stripOpen).toBe(true);
  expect(controller.browsed).toBe(controller.workspace.browsing);
  await controller.openBrowsed(2);
  expect(shown(controller)).toBe('/tmp/Lorvane-pdf/1/doc p0003.png');
  expect(controller.pdfFolder.context?.stripOpen).toBe(true);
  await controller.openFolderEntry(1);
  expect(controller.pdfFolder.context?.stripOpen).toBe(false);
});

it('leaves the PDF for another entry of the folder, which becomes the listing again', async () => {
  const { controller } = await inPdf();
  await controller.openBrowsed(2);
  expect(shown(controller)).toBe('/f/c.png');
  expect(controller.pdfFolder.context).toBeNull();
  expect(controller.workspace.browsing.listing?.entries.map((e) => e.path)).toEqual(FOLDER);
  expect(controller.workspace.browsing.index).toBe(2);
});

it('lists the pages again, still in the folder, when the entry chosen to leave the PDF does not open', async () => {
  const { controller } = await inPdf({
    openImage: vi.fn(async (path: string) => {
      if (path === '/f/c.png') throw { code: 'decode', message: 'broken' };
      return { docId: ++listings, path, fileName: path.split('/').pop(), width: 10, height: 10 };
    }),
  });
  const pages = controller.workspace.browsing.listing;
  await controller.openFolderEntry(2);
  expect(shown(controller)).toBe('/tmp/Lorvane-pdf/1/doc p0001.png');
  expect(controller.workspace.browsing.listing).toBe(pages);
  expect(controller.pdfFolder.context).toMatchObject({ pdf: '/f/doc.pdf', parent: { index: 1 } });
});

it('has no page strip for a one-page PDF: its cell and the keys keep to the folder', async () => {
  pageCount.value = 1;
  const { controller } = await inPdf();
  expect(controller.pdfFolder.context).toMatchObject({ pages: 1, stripOpen: false });
  await controller.openFolderEntry(1);
  controller.pdfFolder.setStripOpen(true);
  expect(controller.pdfFolder.context?.stripOpen).toBe(false);
  expect(controller.browsed).toBe(controller.pdfFolder.context?.parent);
});

it('forgets the folder once a picture of another file is shown', async () => {
  const { controller } = await inPdf();
  await controller.openPath('/g/other.png');
  expect(controller.pdfFolder.context).toBeNull();
  expect(controller.browsed).toBe(controller.workspace.browsing);
});
