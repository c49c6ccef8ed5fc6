// A PDF opened from a folder listing: its pages become the window's listing, while the folder it came
// from stays within reach under them (the folder strip) until another picture is shown. Its page
// strip starts closed: the folder strip, the grid and the arrow keys then still browse the folder.

import type { Browsing } from '../main/listing';

export interface PdfInFolder {
  // The folder's listing as it was browsed, its index on the PDF's entry.
  parent: Browsing;
  pdf: string;
  pages: number;
  stripOpen: boolean;
}

// Only a PDF of several pages has a page strip to open.
export const hasPageStrip = (context: PdfInFolder | null): context is PdfInFolder => context !== null && context.pages > 1;

// What the folder strip, the grid and the left and right keys browse: the folder around the PDF
// while its page strip is closed, else the window's own listing.
export function browsedListing(browsing: Browsing, context: PdfInFolder | null): Browsing {
  return context && !context.stripOpen ? context.parent : browsing;
}

export class PdfFolderContext {
  private shown: PdfInFolder | null = null;
  private readonly listeners = new Set<() => void>();

  get context(): PdfInFolder | null {
    return this.shown;
  }

  enter(context: Omit<PdfInFolder, 'stripOpen'>): void {
    this.set({ ...context, stripOpen: false });
  }

  // The folder listed again (another sort).
  setParent(parent: Browsing): void {
    if (this.shown) this.set({ ...this.shown, parent });
  }

  setStripOpen(open: boolean): void {
    if (hasPageStrip(this.shown) && this.shown.stripOpen !== open) this.set({ ...this.shown, stripOpen: open });
  }

  // Ends the context once the shown picture is no page of its PDF (`shownPdf`: the PDF the shown
  // picture is a page of, or null).
  follow(shownPdf: string | null): void {
    if (this.shown && this.shown.pdf !== shownPdf) this.set(null);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private set(next: PdfInFolder | null): void {
    this.shown = next;
    this.listeners.forEach((listener) => listener());
  }
}
