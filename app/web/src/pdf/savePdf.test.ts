import { describe, expect, it, vi } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import { exportSheetFlow } from '../documents/exportFlow';
import { fakeWindow } from '../documents/flowsFixture';
import { save } from '../documents/saveDispatch';
import type { PdfLinkBox } from './pageLinks';
import { preparePdfDrag, savePdf, type PdfSaveNotes } from './savePdf';

const red = { r: 255, g: 0, b: 0, a: 255 };
const white = { r: 255, g: 255, b: 255, a: 255 };
const arrow: Annotation = { id: 'a1', kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 50, y: 40 }, stroke: { color: red, width: 4 } };
const lineBox = { x: 98, y: 180, width: 300, height: 30 };
const lineEdit: Annotation = {
  id: 't1', kind: 'text', position: { x: 100, y: 184 }, content: 'New\n  words', color: red, size: 20,
  line: { box: lineBox, baseline: 200, text: 'Old words', family: '"Arial", sans-serif', bold: false, weight: 700, italic: true, tracking: 0.01, paper: white },
};
const unchangedLine: Annotation = { ...lineEdit, id: 't2', content: 'Old words' };
const linkNote: Annotation = { id: 'n1', kind: 'highlight', bounds: { x: 5, y: 5, width: 40, height: 10 }, color: { r: 0, g: 0, b: 0, a: 0 }, link: { url: 'https://example.org/' } };
const pageLink: PdfLinkBox = { x: 0, y: 300, w: 50, h: 10, id: '7R', page: 0 };

const SOURCE = '/home/me/report.pdf';
const PAGES = [1, 2, 3].map((n) => `/tmp/Lorvane-pdf/1-ab/report p000${n}.png`);
const NO_NOTES: PdfSaveNotes = { standardFont: 0, covered: 0, flattenedPages: 0, lostChars: 0 };

// A window showing page 1 of a three-page PDF, page 3 holding work kept from before.
async function pdfWindow(third: { annotations: Annotation[]; crop?: { x: number; y: number; width: number; height: number } } = { annotations: [lineEdit, unchangedLine, linkNote] }) {
  const w = fakeWindow();
  const calls = Object.assign(w.calls, {
    exportPdf: vi.fn(async (_source: string, _pages: unknown[], _out: string): Promise<PdfSaveNotes> => NO_NOTES),
    pickPdfSavePath: vi.fn(async (_proposed: string | null): Promise<string | null> => null),
    preparePdfDrag: vi.fn(async (_source: string, _pages: unknown[], fileName: string) => ({ path: `/tmp/drag/${fileName}`, icon: '' })),
  });
  const pdf = { pages: PAGES, out: null as string | null, proxy: {} as never };
  w.controller.pdfs.documents.set(SOURCE, pdf);
  PAGES.forEach((path, index) => {
    w.files.set(path, { size: 1, modifiedMs: 1 });
    w.controller.pdfs.pages.set(path, { pdf: SOURCE, index, scale: 2 });
  });
  w.controller.workspace.seed(PAGES[2], third.annotations as never, third.crop ?? null);
  await w.controller.openPath(PAGES[0]);
  w.annotator.add(arrow);
  const readLinks = vi.fn(async () => [pageLink]);
  const written = () => calls.exportPdf.mock.calls.map(([source, pages, out]) => ({ source, pages: pages as Record<string, unknown>[], out }));
  return { w, calls, pdf, readLinks, written };
}

describe('saving a PDF', () => {
  it('asks where the first time, sends the pages with work, and writes there again without asking', async () => {
    const { w, calls, pdf, readLinks, written } = await pdfWindow();
    calls.pickPdfSavePath.mockResolvedValueOnce('/home/me/out');
    await savePdf(w.flows, { forced: false }, readLinks);
    expect(calls.pickPdfSavePath).toHaveBeenCalledWith('/home/me/report-annotated.pdf');
    const [first] = written();
    expect(first.source).toBe(SOURCE);
    expect(first.out).toBe('/home/me/out.pdf');
    // Page 1 lays its arrow over the page and keeps its links; page 2 is untouched and left out.
    expect(first.pages[0]).toEqual({ index: 0, path: PAGES[0], docId: null, crop: null, annotations: [arrow], edits: [] });
    expect(first.pages.map((p) => p.index)).toEqual([0, 2]);
    // Page 3: the retyped line goes in as text (the unchanged one not at all), its links are written anew.
    expect(first.pages[1]).toMatchObject({
      annotations: [],
      edits: [{ text: 'New words', original: 'Old words', box: lineBox, baseline: 200, x: 100, size: 20, color: red, paper: white, bold: true, italic: true, tracking: 0.01 }],
      links: [{ box: { x: 0, y: 300, width: 50, height: 10 }, page: 0 }, { box: { x: 5, y: 5, width: 40, height: 10 }, url: 'https://example.org/' }],
    });
    expect(readLinks).toHaveBeenCalledWith(pdf, 2, 2);
    expect(pdf.out).toBe('/home/me/out.pdf');
    expect(w.toasts()).toContainEqual(['save', 'Saved', '/home/me/out.pdf']);
    expect(w.dirty()).toEqual([]);
    expect(w.controller.busy).toBe(false);

    const toastsBefore = w.toasts().length;
    await savePdf(w.flows, { forced: false }, readLinks);
    expect(calls.pickPdfSavePath).toHaveBeenCalledTimes(1);
    expect(written().map((c) => c.out)).toEqual(['/home/me/out.pdf', '/home/me/out.pdf']);
    expect(w.toasts()).toHaveLength(toastsBefore);
  });

  it('warns about cropped, obscured and edited pages, writing only on "Export anyway"', async () => {
    const crop = { x: 0, y: 0, width: 50, height: 50 };
    const { w, calls, readLinks, written } = await pdfWindow({ annotations: [], crop });
    w.controller.workspace.seed(PAGES[1], [{ id: 'r', kind: 'redaction', bounds: crop }] as never, crop);
    calls.pickPdfSavePath.mockResolvedValue('/home/me/a.PDF');
    const first = savePdf(w.flows, { forced: false }, readLinks);
    const asked = await w.answerNext('cancel');
    await first;
    expect(asked.title).toBe('Some changes will not be kept exactly');
    expect(asked.message!.split('\n')).toEqual([
      'Saved as a picture (text can no longer be selected or searched): obscured areas, so the hidden content is removed — Page 2',
      'Cropped areas are only hidden: the cut-off part of the page stays inside the PDF — Page 3',
    ]);
    expect(asked.buttons.map((b) => b.label)).toEqual(['Cancel', 'Export anyway']);
    expect(written()).toEqual([]);

    const second = savePdf(w.flows, { forced: false }, readLinks);
    await w.answerNext('export');
    await second;
    expect(written().map((c) => c.out)).toEqual(['/home/me/a.PDF']);
    // The redacted page loses the links under nothing but gets them written anew as a picture's page.
    expect(written()[0].pages[1]).toMatchObject({ index: 1, links: [{ page: 0 }] });

    // Export always asks again, proposing the last file.
    const third = savePdf(w.flows, { forced: true }, readLinks);
    await w.answerNext('export');
    await third;
    expect(calls.pickPdfSavePath).toHaveBeenLastCalledWith('/home/me/a.PDF');
  });

  it('tells which text could not be written exactly, with what a covered line still holds', async () => {
    const { w, calls, readLinks } = await pdfWindow();
    calls.pickPdfSavePath.mockResolvedValueOnce('/home/me/out.pdf');
    calls.exportPdf.mockResolvedValueOnce({ standardFont: 2, covered: 1, flattenedPages: 0, lostChars: 3 });
    await savePdf(w.flows, { forced: false }, readLinks);
    const note = w.controller.notifications.entries.find((n) => n.category === 'pdf');
    expect(note?.text).toBe('Some edited text could not be saved exactly');
    expect(note?.detail?.split('\n')).toEqual([
      'Lines set in a similar standard font, as the page font lacks some of the letters: 2',
      'Lines whose old text could not be removed from the page and is covered instead: 1',
      'Characters no font could write, saved as ?: 3',
      'A covered line still holds its old text inside the file: anyone with the file can copy it.',
    ]);
  });

  it('keeps everything as it was when the core cannot write, as when a page picture is gone', async () => {
    const { w, calls, pdf, readLinks } = await pdfWindow();
    calls.pickPdfSavePath.mockResolvedValueOnce('/home/me/out.pdf');
    calls.exportPdf.mockRejectedValueOnce({ code: 'not_found', message: `${PAGES[2]} does not exist` });
    await savePdf(w.flows, { forced: false }, readLinks);
    expect(w.controller.error).toEqual({ code: 'not_found', message: `${PAGES[2]} does not exist` });
    expect(pdf.out).toBeNull();
    expect(w.dirty().sort()).toEqual([PAGES[0], PAGES[2]]);
    expect(w.controller.busy).toBe(false);
  });

  it('refuses to write over the PDF the pages come from', async () => {
    const { w, calls, pdf, readLinks, written } = await pdfWindow();
    calls.pickPdfSavePath.mockResolvedValueOnce('/home/me/report');
    await savePdf(w.flows, { forced: false }, readLinks);
    expect(written()).toEqual([]);
    expect(pdf.out).toBeNull();
    expect(w.controller.notifications.entries[0]).toMatchObject({ category: 'pdf', text: 'The edited PDF cannot be written over the PDF it comes from' });
  });

  it('writes a page’s links as they are when they cannot be read and it has no link notes', async () => {
    const { w, calls, readLinks, written } = await pdfWindow({ annotations: [{ id: 'r', kind: 'redaction', bounds: lineBox } as Annotation] });
    readLinks.mockRejectedValue(new Error('gone'));
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    calls.pickPdfSavePath.mockResolvedValueOnce('/home/me/out.pdf');
    const saving = savePdf(w.flows, { forced: false }, readLinks);
    await w.answerNext('export');
    await saving;
    expect(written()[0].pages[1]).not.toHaveProperty('links');
  });
});

describe('the window’s save commands on a PDF page', () => {
  it('Save writes the PDF; the export sheet’s PDF choice asks where every time', async () => {
    const { w, calls, written } = await pdfWindow({ annotations: [] });
    calls.pickPdfSavePath.mockResolvedValue('/home/me/out.pdf');
    await save(w.flows);
    await save(w.flows);
    expect(calls.pickPdfSavePath).toHaveBeenCalledTimes(1);
    w.sheetAnswers.push({ format: 'png', quality: 90, lossless: false, compress: false, extra: 'pdf' });
    await exportSheetFlow(w.flows);
    expect(w.sheetRequests[0].destination).toEqual({ kind: 'pdfPage', page: 1, pageCount: 3 });
    expect(calls.pickPdfSavePath).toHaveBeenCalledTimes(2);
    expect(written()).toHaveLength(3);
    expect(w.calls.exportFlattened).not.toHaveBeenCalled();
  });
});

describe('dragging a PDF out', () => {
  it('prepares the whole edited PDF under its own name', async () => {
    const { w, calls, readLinks } = await pdfWindow();
    expect(await preparePdfDrag(w.flows, readLinks)).toEqual({ path: '/tmp/drag/report.pdf', icon: '' });
    const [source, pages] = calls.preparePdfDrag.mock.calls[0];
    expect(source).toBe(SOURCE);
    expect((pages as { index: number }[]).map((p) => p.index)).toEqual([0, 2]);
  });

  it('reports a failure and starts no drag', async () => {
    const { w, calls, readLinks } = await pdfWindow();
    calls.preparePdfDrag.mockRejectedValueOnce({ code: 'io', message: 'disk full' });
    expect(await preparePdfDrag(w.flows, readLinks)).toBeNull();
    expect(w.controller.error).toEqual({ code: 'io', message: 'disk full' });
  });
});
