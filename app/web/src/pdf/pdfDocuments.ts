// The PDFs a window has opened: each renders into page pictures that the core stores and the window
// lists and opens like any pictures. Kept for the window's life, so that a PDF opened again lists its
// pages at once instead of rendering them anew.

import type { PDFDocumentProxy } from 'pdfjs-dist';
import { isLineEdit, type Annotation } from '../annotate/geometry/types';
import type { Backend } from '../backend/client';
import { t } from '../i18n';
import type { Browsing, FolderListing } from '../main/listing';
import type { PdfInFolder } from './pdfInFolder';
import { refreshesListingAfter } from './listingCadence';
import { KEPT_PAGES, pageFindItems, pageReadingLines } from './findItems';
import { FirstPageView } from './firstPageView';
import type { ReplacedLine } from './findRecords';
import { PdfFind, type FindSource } from './pdfFind';
import { LinkEditorState } from './linkEditorState';
import { loadPdf, pdfOpenProblem, PdfPasswordCancelled, type AskPassword } from './loadPdf';
import { readAhead } from './readAhead';
import { renderPdfPages, type RenderedPage } from './renderPages';
import { pdfWorker } from './pdfLibrary';
import { tKey } from '../i18n/tKey';

export interface PdfPageInfo {
  pdf: string;
  index: number;
  scale: number;
}

export interface OpenPdf {
  // Page-picture paths in page order; grows while the pages render.
  pages: string[];
  // Where the PDF was last written to.
  out: string | null;
  proxy: PDFDocumentProxy;
}

export interface PdfHost {
  calls: Pick<Backend, 'readPdf' | 'writePdfPage' | 'recentAdd'>;
  askPassword: (name: string, wrong: boolean) => Promise<string | null>;
  notify: (category: string, text: string, detail?: string) => void;
  reportError: (caught: unknown) => void;
  setLoading: (on: boolean) => void;
  // The paths as the window's listing: opened at its first entry (`show`), or listed again with the
  // shown picture kept. Answers the new listing, or null when listing failed.
  listPages: (paths: readonly string[], show: boolean) => Promise<FolderListing | null>;
  listing: () => FolderListing | null;
  // Opens a page picture that is in the window's listing.
  openListed: (path: string) => Promise<void>;
  shownPath: () => string | null;
  // What a picture's history holds now, shown or kept: the editor's own annotation records.
  annotationsOf: (picture: string) => readonly object[];
  // The PDF, opened from the folder listing `parent`, shows its first page.
  nestInFolder: (context: Omit<PdfInFolder, 'stripOpen'>) => void;
}

export interface PdfEngine {
  load: typeof loadPdf;
  render: typeof renderPdfPages;
  warm?: () => void;
}

const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;

export class PdfDocuments {
  readonly pages = new Map<string, PdfPageInfo>();
  readonly documents = new Map<string, OpenPdf>();
  // Page pictures whose page holds some text: text recognition passes them by.
  readonly withText = new Set<string>();

  readonly find: PdfFind;
  readonly linkEditor = new LinkEditorState();
  readonly firstPage = new FirstPageView();
  // The shown page's retyped lines as find last read them, to tell when they change.
  private shownEdits = '';

  constructor(private readonly host: PdfHost, private readonly engine: PdfEngine = { load: loadPdf, render: renderPdfPages, warm: () => void pdfWorker().catch(() => undefined) }) {
    const shown = () => this.pageOf(host.shownPath());
    this.find = new PdfFind((page) => {
      const path = host.shownPath();
      if (path !== null) void this.goTo(path, page);
    }, () => shown()?.index ?? 0);
  }

  // What find searches for the shown picture: its PDF while it is a page of one, else nothing; and
  // again when the lines retyped on the shown page change.
  followShown(): void {
    const shown = this.host.shownPath();
    const pdf = this.pageOf(shown)?.document ?? null;
    this.find.setSource(pdf ? this.findSourceOf(pdf) : null);
    if (!pdf) this.find.close();
    const edits = shown === null || !pdf ? '' : JSON.stringify(this.editsOf(shown));
    if (edits === this.shownEdits) return;
    this.shownEdits = edits;
    if (pdf) this.find.editsChanged();
  }

  private editsOf(picture: string): ReplacedLine[] {
    return (this.host.annotationsOf(picture) as readonly Annotation[]).filter(isLineEdit).map((a) => ({ box: a.line.box, old: a.line.text, content: a.content }));
  }

  private readonly sources = new WeakMap<OpenPdf, FindSource>();

  // One source per document, so that showing another page of the same PDF keeps the search.
  private findSourceOf(pdf: OpenPdf): FindSource {
    let source = this.sources.get(pdf);
    if (!source) {
      const { proxy } = pdf;
      source = {
        pageCount: proxy.numPages,
        items: (page) => pageFindItems(proxy, page),
        edits: (page) => (pdf.pages[page] === undefined ? [] : this.editsOf(pdf.pages[page])),
        lines: (page) => pageReadingLines(proxy, page),
      };
      this.sources.set(pdf, source);
    }
    return source;
  }

  // `page`: the 0-based page to show once it exists; `from`: the folder listing it was chosen in.
  async open(path: string, page = 0, from: Browsing | null = null): Promise<void> {
    const known = this.documents.get(path);
    if (known && known.pages.length > 0) {
      if (!(await this.host.listPages(known.pages, true))) return;
      if (from) this.host.nestInFolder({ parent: from, pdf: path, pages: known.proxy.numPages });
      await this.showPage(known, page);
      return;
    }
    this.host.setLoading(true);
    // The worker starts while the file is read; one that cannot start fails the load below, which says so.
    this.engine.warm?.();
    let proxy: PDFDocumentProxy;
    try {
      const bytes = await this.host.calls.readPdf(path);
      const ask: AskPassword = (wrong) => this.host.askPassword(fileName(path), wrong);
      proxy = await this.engine.load(bytes, ask);
    } catch (caught) {
      this.host.setLoading(false);
      if (caught instanceof PdfPasswordCancelled) return;
      if (isCommandError(caught)) this.host.reportError(caught);
      else {
        const problem = pdfOpenProblem(caught);
        this.host.notify('pdf', tKey('This PDF could not be opened'), problem ? t(problem) : caught instanceof Error ? caught.message : String(caught));
      }
      return;
    }
    await this.render(path, { pages: [], out: null, proxy }, page, from);
  }

  private async showPage(pdf: OpenPdf, page: number): Promise<void> {
    const wanted = pdf.pages[page];
    if (page > 0 && wanted) await this.host.openListed(wanted);
  }

  private async render(path: string, pdf: OpenPdf, page: number, from: Browsing | null): Promise<void> {
    this.documents.set(path, pdf);
    let mine: FolderListing | null = null;
    let requestedShown = page <= 0;
    const stillMine = () => mine === null || this.host.listing() === mine;
    const relist = async () => {
      if (!stillMine()) return;
      const listed = await this.host.listPages(pdf.pages, false);
      if (listed) mine = listed;
    };
    const onPage = async (rendered: RenderedPage): Promise<boolean> => {
      const stored = await this.host.calls.writePdfPage(path, rendered.index, rendered.png);
      pdf.pages.push(stored);
      this.pages.set(stored, { pdf: path, index: rendered.index, scale: rendered.scale });
      if (rendered.hasText) this.withText.add(stored);
      if (rendered.index === 0) {
        this.firstPage.pictureListed();
        mine = await this.host.listPages([stored], true);
        if (!mine) {
          this.firstPage.clear();
          return false;
        }
        // Find reads the pages from the one asked for outwards while the others render.
        void readAhead(pdf.proxy.numPages, page, KEPT_PAGES, (at) => pageReadingLines(pdf.proxy, at), () => this.documents.get(path) !== pdf);
        if (from) this.host.nestInFolder({ parent: from, pdf: path, pages: rendered.count });
        else void this.host.calls.recentAdd(path, { fileType: 'pdf', width: Math.round(rendered.width), height: Math.round(rendered.height) }).catch(() => undefined);
      } else if (refreshesListingAfter(rendered.index, rendered.count)) await relist();
      if (!requestedShown && rendered.index === page && this.host.shownPath() === pdf.pages[0] && stillMine()) {
        requestedShown = true;
        await relist();
        await this.host.openListed(stored);
      }
      return stillMine();
    };
    try {
      // The cadence lists the last page too, so nothing is left to list after the loop.
      await this.engine.render(pdf.proxy, onPage, (canvas, size) => this.firstPage.show(canvas, size));
    } catch (caught) {
      this.documents.delete(path);
      this.host.reportError(caught);
    } finally {
      this.firstPage.openEnded();
      this.host.setLoading(false);
    }
  }

  // Goes to page `target` of the PDF the picture belongs to, clamped to its pages, once that page's
  // picture is in the window's listing (it may still be rendering): checked every 100 ms for 15 s.
  async goTo(picture: string, target: number, wait = (ms: number) => new Promise((done) => setTimeout(done, ms))): Promise<void> {
    const shown = this.pageOf(picture);
    if (!shown) return;
    const count = shown.document ? shown.document.proxy.numPages || shown.document.pages.length : 0;
    if (count === 0) return;
    const index = Math.min(count - 1, Math.max(0, Math.round(target)));
    for (let tries = 0; tries < 150; tries++) {
      const path = shown.document?.pages[index];
      const listing = this.host.listing();
      if (path && listing?.entries.some((entry) => entry.path === path)) {
        await this.host.openListed(path);
        return;
      }
      await wait(100);
    }
  }

  // The window title's name for a page picture: the PDF's name and where the page stands in it.
  titleOf(picture: string | null): { name: string; path: string } | null {
    const shown = this.pageOf(picture);
    if (!shown) return null;
    const count = shown.document?.pages.length ?? 0;
    return { name: t('{name} — page {n} of {count}', { name: fileName(shown.pdf), n: shown.index + 1, count }), path: shown.pdf };
  }

  // The PDF page a page picture shows, with its document while the window keeps it.
  pageOf(picture: string | null): (PdfPageInfo & { pdf: string; document: OpenPdf | undefined }) | null {
    const info = picture === null ? undefined : this.pages.get(picture);
    return info ? { ...info, document: this.documents.get(info.pdf) } : null;
  }
}

// The core's failures come as {code, message}; PDF.js's are errors of its own.
const isCommandError = (caught: unknown): boolean =>
  typeof caught === 'object' && caught !== null && !(caught instanceof Error) && typeof (caught as { code?: unknown }).code === 'string';
