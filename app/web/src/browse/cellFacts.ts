// The texts of a grid cell and of the grid's toolbar, from a listing entry. English keys go through
// `t` where they are shown; sizes and dates are formatted for the user's locale here.

import { byteSize } from '../main/fileFacts';
import type { FolderEntry } from '../main/listing';

// "{size} · {date}", either left out when the listing does not know it.
export function sizeAndDate(entry: Pick<FolderEntry, 'size' | 'modifiedMs'>, locale: string): string {
  const parts: string[] = [];
  if (Number.isFinite(entry.size) && entry.size > 0) parts.push(byteSize(entry.size));
  if (Number.isFinite(entry.modifiedMs) && entry.modifiedMs > 0) {
    parts.push(new Intl.DateTimeFormat(locale, { month: 'short', day: 'numeric', year: 'numeric' }).format(entry.modifiedMs));
  }
  return parts.join(' · ');
}

export const cellTooltip = (entry: FolderEntry, locale: string): string =>
  [entry.name, sizeAndDate(entry, locale)].filter((line) => line !== '').join('\n');

// The last part of the folder's path, which titles the grid.
export const folderTitle = (folder: string): string => folder.replace(/[\\/]+$/, '').split(/[\\/]/).pop() || folder;
