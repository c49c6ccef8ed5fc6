// The thumbnails of PDFs in a folder listing. The core makes thumbnails of pictures; a PDF's first
// page is drawn by the page itself, which is slow and costly, so a window shares one loader: it keeps
// the last few hundred thumbnails, draws two at a time, and never draws one nobody waits for any more.

import type { Backend } from '../backend/client';
import type { FolderEntry } from '../main/listing';

export interface PdfThumb {
  // An object address of the JPEG, or null when the PDF gave no picture.
  url: string | null;
  // 0 when the page count is not known.
  pages: number;
}

export interface DrawnThumb {
  jpeg: Blob;
  pages: number;
}

export interface ThumbnailTools {
  readPdf: (path: string) => Promise<ArrayBuffer>;
  draw: (bytes: ArrayBuffer) => Promise<DrawnThumb>;
  createUrl: (blob: Blob) => string;
  revokeUrl: (url: string) => void;
}

// Reading a bigger PDF into the page only for a thumbnail costs more memory than the picture is worth.
export const LARGEST_THUMBNAIL_PDF = 67_108_864;
export const KEPT_THUMBNAILS = 300;
const DRAWN_AT_ONCE = 2;
const NO_PICTURE: PdfThumb = { url: null, pages: 0 };

type Listener = (thumb: PdfThumb) => void;

interface Slot {
  path: string;
  thumb: PdfThumb | null;
  listeners: Set<Listener>;
}

export const thumbnailKey = (entry: Pick<FolderEntry, 'path' | 'modifiedMs' | 'size'>) => `${entry.path}|${entry.modifiedMs}|${entry.size}`;

export class PdfThumbnails {
  // In order of last use, the oldest first; a slot without a thumbnail is waiting or being drawn.
  private readonly slots = new Map<string, Slot>();
  private readonly waiting: string[] = [];
  private drawing = 0;

  constructor(private readonly tools: ThumbnailTools) {}

  // The thumbnail when it is already drawn.
  peek(entry: FolderEntry): PdfThumb | null {
    return this.slots.get(thumbnailKey(entry))?.thumb ?? null;
  }

  // `listener` hears the thumbnail once it is drawn (at once when it already is). Answers the leaving.
  subscribe(entry: FolderEntry, listener: Listener): () => void {
    const key = thumbnailKey(entry);
    let slot = this.slots.get(key);
    if (slot) {
      this.slots.delete(key);
      this.slots.set(key, slot);
    } else {
      slot = { path: entry.path, thumb: entry.size > LARGEST_THUMBNAIL_PDF ? NO_PICTURE : null, listeners: new Set() };
      this.slots.set(key, slot);
      if (!slot.thumb) this.waiting.push(key);
    }
    if (slot.thumb) {
      listener(slot.thumb);
      this.keepFew();
      return () => undefined;
    }
    const waiting = slot;
    waiting.listeners.add(listener);
    this.pump();
    return () => {
      waiting.listeners.delete(listener);
    };
  }

  private pump(): void {
    while (this.drawing < DRAWN_AT_ONCE && this.waiting.length > 0) {
      const key = this.waiting.shift()!;
      const slot = this.slots.get(key);
      if (!slot) continue;
      if (slot.listeners.size === 0) {
        this.slots.delete(key);
        continue;
      }
      this.drawing++;
      void this.draw(slot).then((thumb) => {
        this.drawing--;
        this.finish(slot, thumb);
        this.pump();
      });
    }
  }

  private async draw(slot: Slot): Promise<PdfThumb> {
    try {
      const drawn = await this.tools.draw(await this.tools.readPdf(slot.path));
      return { url: this.tools.createUrl(drawn.jpeg), pages: drawn.pages };
    } catch {
      return NO_PICTURE;
    }
  }

  private finish(slot: Slot, thumb: PdfThumb): void {
    slot.thumb = thumb;
    const listeners = [...slot.listeners];
    slot.listeners.clear();
    this.keepFew();
    listeners.forEach((listener) => listener(thumb));
  }

  // Only drawn thumbnails count towards the limit: the waiting ones hold no picture yet.
  private keepFew(): void {
    const drawn = [...this.slots].filter(([, slot]) => slot.thumb !== null);
    for (const [key, slot] of drawn.slice(0, Math.max(0, drawn.length - KEPT_THUMBNAILS))) {
      this.slots.delete(key);
      if (slot.thumb?.url) this.tools.revokeUrl(slot.thumb.url);
    }
  }
}

const loaders = new WeakMap<object, PdfThumbnails>();

// One loader per command client, drawing with PDF.js loaded on first use.
export function pdfThumbnailsFor(calls: Pick<Backend, 'readPdf'>): PdfThumbnails {
  let loader = loaders.get(calls);
  if (!loader) {
    loader = new PdfThumbnails({
      readPdf: (path) => calls.readPdf(path),
      draw: async (bytes) => (await import('./drawThumbnail')).drawPdfThumbnail(bytes),
      createUrl: (blob) => URL.createObjectURL(blob),
      revokeUrl: (url) => URL.revokeObjectURL(url),
    });
    loaders.set(calls, loader);
  }
  return loader;
}
