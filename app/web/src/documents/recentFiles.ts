// Which path a shown picture puts among the recent files, and with which facts.

import type { ImageSummary, RecentFacts } from '../backend/records';
import { isPdfPicture, ownFileOf } from './pictureKinds';

export interface RecentEntry {
  path: string;
  facts: RecentFacts;
}

// A picture saved to or opened from a layered document stands for that document; PDF pages belong
// to their PDF, and captures and pastes have no file to list.
export function recentEntryOf(summary: ImageSummary, documentPath: string | null): RecentEntry | null {
  if (isPdfPicture(summary)) return null;
  const size = { width: typeof summary.width === 'number' ? summary.width : null, height: typeof summary.height === 'number' ? summary.height : null };
  if (documentPath !== null) return { path: documentPath, facts: { fileType: 'lorvane', ...size } };
  const file = ownFileOf(summary);
  if (file === null) return null;
  return { path: file, facts: { fileType: typeof summary.format === 'string' ? summary.format : null, ...size } };
}
