// Find in a PDF: the query, its matches across all pages and the current one. A search starts 120 ms
// after the last change and reads the pages one after another, so a newer change cancels it between pages.

import type { FindItem, FindLine, FindMatch, ReplacedLine } from './findRecords';
import { findInLines } from './findMatches';
import { readingLines } from './readingLines';

// Pages asked for ahead of the one being matched, so that the worker reads them while it is matched;
// a cancelled search leaves at most these read for nothing.
const READ_AHEAD = 4;

export interface FindSource {
  pageCount: number;
  items: (page: number) => Promise<FindItem[]>;
  // The lines the user retyped on a page: found by their new text, no longer by their old.
  edits: (page: number) => readonly ReplacedLine[];
  // The reading lines of a page without retyped lines, where they are kept between searches.
  lines?: (page: number) => Promise<FindLine[]>;
}

export class PdfFind {
  open = false;
  query = '';
  matches: readonly FindMatch[] = [];
  cursor = -1;
  // Raised on every move, so the view scrolls once per move.
  token = 0;
  busy = false;
  private source: FindSource | null = null;
  // Until a search finishes after the query was typed, the bar opened or the document changed, the
  // cursor goes to the first match from the shown page on; later searches keep it where it was.
  private fresh = true;
  private run = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly listeners = new Set<() => void>();

  // `goTo` shows a page; `currentPage` tells where the user is.
  constructor(private readonly goTo: (page: number) => void, private readonly currentPage: () => number, private readonly delayMs = 120) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // A new document (or none) starts a fresh search.
  setSource(source: FindSource | null): void {
    if (source === this.source) return;
    this.source = source;
    this.fresh = true;
    this.schedule();
  }

  show(): void {
    if (this.open) return;
    this.open = true;
    this.fresh = true;
    this.schedule();
  }

  // The shown page's retyped lines changed: the search follows their text, keeping the cursor.
  editsChanged(): void {
    this.schedule();
  }

  close(): void {
    if (!this.open) return;
    this.open = false;
    this.schedule();
  }

  setQuery(query: string): void {
    this.query = query;
    this.fresh = true;
    this.schedule();
  }

  step(by: 1 | -1): void {
    const count = this.matches.length;
    if (count === 0) return;
    const before = this.matches[this.cursor]?.page;
    this.cursor = (this.cursor + by + count) % count;
    this.token += 1;
    const page = this.matches[this.cursor].page;
    if (page !== before) this.goTo(page);
    this.changed();
  }

  private schedule(): void {
    const run = ++this.run;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    const source = this.source;
    if (!source || !this.open || this.query.trim() === '') {
      this.matches = [];
      this.cursor = -1;
      this.busy = false;
      this.changed();
      return;
    }
    this.busy = true;
    this.changed();
    this.timer = setTimeout(() => void this.search(run, source), this.delayMs);
  }

  private async search(run: number, source: FindSource): Promise<void> {
    const found: FindMatch[] = [];
    // A page whose text cannot be read still has the lines the user retyped on it.
    const linesOf = (page: number): Promise<FindLine[]> => {
      const edits = source.edits(page);
      if (edits.length === 0 && source.lines) return source.lines(page).catch(() => []);
      return source.items(page).catch(() => [] as FindItem[]).then((items) => readingLines(items, edits));
    };
    const reads = new Map<number, Promise<FindLine[]>>();
    const read = (page: number) => {
      let reading = reads.get(page);
      if (!reading) reads.set(page, (reading = linesOf(page)));
      return reading;
    };
    for (let page = 0; page < source.pageCount; page++) {
      for (let ahead = page + 1; ahead <= Math.min(source.pageCount - 1, page + READ_AHEAD); ahead++) void read(ahead);
      const lines = await read(page);
      reads.delete(page);
      if (run !== this.run) return;
      found.push(...findInLines(this.query, page, lines));
    }
    this.busy = false;
    this.matches = found;
    if (!this.fresh) this.cursor = found.length === 0 ? -1 : Math.min(Math.max(0, this.cursor), found.length - 1);
    else {
      this.fresh = false;
      const here = this.currentPage();
      const next = found.findIndex((match) => match.page >= here);
      this.cursor = found.length === 0 ? -1 : Math.max(0, next);
      if (this.cursor >= 0) {
        this.token += 1;
        if (found[this.cursor].page !== here) this.goTo(found[this.cursor].page);
      }
    }
    this.changed();
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}
