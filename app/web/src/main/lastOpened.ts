// The last-opened record: the picture a window last showed, with what was drawn on it, kept in the
// webview's local storage so that the next start can offer to resume it. No view code.

import { isReadableAnnotation, isReadableRect } from '../annotate/editor/clipboard';
import type { Annotation, ImageSummary, Rect } from '../backend/records';
import { isPdfPicture, ownFileOf } from '../documents/pictureKinds';
import type { SavedState } from './dirty';

export const LAST_IMAGE_KEY = 'lv.lastImage';

export interface LastOpened {
  path: string;
  // The page's index, for a PDF only.
  page?: number;
  annotations: Annotation[];
  crop: Rect | null;
}

// What the start screen shows of the record; `page` counted from 1.
export interface ResumeRow {
  path: string;
  name: string;
  page?: number;
  annotations: number;
}

export type RecordStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

// Looked up on each use: outside a page there is none, and a locked-down profile refuses; both throw.
const pageStorage: RecordStorage = {
  getItem: (key) => window.localStorage.getItem(key),
  setItem: (key, value) => window.localStorage.setItem(key, value),
  removeItem: (key) => window.localStorage.removeItem(key),
};

// The folder the PDF editor writes its page pictures to: they mean nothing once that run is over.
const PDF_PAGE_PICTURE = /(?:^|[\\/])lorvane-pdf[\\/][^\\/]+[\\/][^\\/]* p\d{4,}\.png$/i;

export const isPdfPagePicturePath = (path: string): boolean => PDF_PAGE_PICTURE.test(path);

// Annotations another version wrote and this one cannot read are left out, not handed to the editor.
export function readRecord(text: string | null): LastOpened | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { path, page, annotations, crop } = value as Record<string, unknown>;
  if (typeof path !== 'string' || path === '' || !Array.isArray(annotations)) return null;
  const record: LastOpened = {
    path,
    annotations: annotations.filter(isReadableAnnotation) as unknown[] as Annotation[],
    crop: isReadableRect(crop) ? crop : null,
  };
  if (typeof page === 'number' && Number.isInteger(page) && page >= 0) record.page = page;
  return record;
}

// What a window records of the picture it shows: only a file of the user's (no capture, paste, edit
// result or restored picture), by the layered document it belongs to when it has one. An edited
// picture's annotations sit on pixels the file does not have, so they are left out with its crop.
export function recordOfShown(shown: ImageSummary, state: SavedState, documentPath: string | null): LastOpened | null {
  const path = ownFileOf(shown);
  // A page of a PDF comes back through its PDF, which this record does not know from a page picture.
  if (path === null || isPdfPicture(shown)) return null;
  if (documentPath !== null) return { path: documentPath, annotations: [], crop: null };
  if (state.editedDocId !== null) return { path, annotations: [], crop: null };
  return { path, annotations: [...state.annotations], crop: state.crop };
}

export function resumeRowOf(record: LastOpened): ResumeRow {
  const row: ResumeRow = {
    path: record.path,
    name: record.path.replace(/[\\/]+$/, '').split(/[\\/]/).pop() ?? record.path,
    annotations: record.annotations.length,
  };
  if (record.page !== undefined) row.page = record.page + 1;
  return row;
}

// One per window: writes what the window shows, and holds the record read at start for as long as
// nothing is shown.
export class LastOpenedRecord {
  // The record found at start, while the window shows nothing.
  resumable: LastOpened | null = null;
  // The text last stored, so that changes elsewhere in the window do not store the same record again.
  private stored: string | null = null;

  constructor(private readonly storage: RecordStorage = pageStorage) {}

  get resumeRow(): ResumeRow | null {
    return this.resumable && resumeRowOf(this.resumable);
  }

  // A page picture of an earlier run, or a file gone since, is forgotten; an unanswered question keeps
  // the record for a later start but offers nothing now.
  async readAtStart(fileStat: (path: string) => Promise<unknown>): Promise<void> {
    const record = readRecord(this.read());
    if (!record) return;
    if (isPdfPagePicturePath(record.path)) {
      this.forget();
      return;
    }
    let stat: unknown;
    try {
      stat = await fileStat(record.path);
    } catch {
      return;
    }
    const { exists, isDir } = (stat ?? {}) as Record<string, unknown>;
    if (exists === true && isDir !== true) this.resumable = record;
    else this.forget();
  }

  // The window shows a picture: the resume offer is over, and the picture is recorded when it is one
  // the record keeps.
  noteShown(record: LastOpened | null): void {
    this.resumable = null;
    if (record === null) return;
    const text = JSON.stringify(record);
    if (text === this.stored) return;
    this.stored = text;
    if (this.write(text)) return;
    // Pasted pictures are what fills the storage; the rest of the record still fits.
    const lighter = { ...record, annotations: record.annotations.filter((a) => a.kind !== 'image') };
    this.write(JSON.stringify(lighter));
  }

  forget(): void {
    this.resumable = null;
    this.stored = null;
    try {
      this.storage.removeItem(LAST_IMAGE_KEY);
    } catch {
      // Nothing stored can be read either.
    }
  }

  private read(): string | null {
    try {
      return this.storage.getItem(LAST_IMAGE_KEY);
    } catch {
      return null;
    }
  }

  private write(text: string): boolean {
    try {
      this.storage.setItem(LAST_IMAGE_KEY, text);
      return true;
    } catch {
      return false;
    }
  }
}
