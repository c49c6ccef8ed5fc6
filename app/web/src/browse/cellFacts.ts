// The texts of a grid cell and of the grid's toolbar, from a listing entry. English keys go through
// `t` where they are shown; sizes and dates are formatted for the user's locale here.

import { byteSize } from '../main/fileFacts';
import type { FolderEntry } from '../main/listing';

// Making a date format costs more than drawing a cell: one per locale serves every cell.
const dateFormats = new Map<string, Intl.DateTimeFormat>();

function dateFormat(locale: string): Intl.DateTimeFormat {
  let format = dateFormats.get(locale);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, { month: 'short', day: 'numeric', year: 'numeric' });
    dateFormats.set(locale, format);
  }
  return format;
}

// "{size} · {date}", either left out when the listing does not know it.
export function sizeAndDate(entry: Pick<FolderEntry, 'size' | 'modifiedMs'>, locale: string): string {
  const parts: string[] = [];
  if (Number.isFinite(entry.size) && entry.size > 0) parts.push(byteSize(entry.size));
  if (Number.isFinite(entry.modifiedMs) && entry.modifiedMs > 0) parts.push(dateFormat(locale).format(entry.modifiedMs));
  return parts.join(' · ');
}

// The last part of the folder's path, which titles the grid.
export const folderTitle = (folder: string): string => folder.replace(/[\\/]+$/, '').split(/[\\/]/).pop() || folder;
