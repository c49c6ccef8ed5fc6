// What kind of picture a window shows, as far as saving it cares: a page of a PDF, a picture the PDF
// editor wrote into its page folder, an animation or video, or a still picture.

import { MOVING_FORMATS } from '../annotate/editor/annotator';
import type { ImageSummary } from '../backend/records';
import { isPdfPagePicturePath } from '../main/lastOpened';
import { keyOf, type Workspace } from '../main/workspace';

const formatOf = (summary: ImageSummary) => String(summary.format ?? '');

// A page picture the PDF view rendered is known by its path alone.
export const isPdfPage = (summary: ImageSummary): boolean =>
  formatOf(summary) === 'pdf' || (typeof summary.path === 'string' && isPdfPagePicturePath(summary.path));

// Animations, videos and a recording's live view. The core names a video's poster or an animated WebP by
// its file's format, so the media view's record of the file decides as well.
export const isMoving = (workspace: Pick<Workspace, 'mediaKind'>, summary: ImageSummary): boolean =>
  workspace.mediaKind(summary) !== null || (MOVING_FORMATS.has(formatOf(summary)) && !isPdfPage(summary));

export const isVideoPicture = (workspace: Pick<Workspace, 'mediaKind'>, summary: ImageSummary): boolean =>
  workspace.mediaKind(summary) === 'video' || formatOf(summary) === 'video';

// The page folder's name is matched exactly, as the core matches it.
export const inPdfPageFolder = (path: string): boolean => path.split(/[\\/]/).includes('Lorvane-pdf');

export const isPdfPicture = (summary: ImageSummary): boolean =>
  isPdfPage(summary) || (typeof summary.path === 'string' && inPdfPageFolder(summary.path));

// The file the picture was opened from, when it is that file: not a capture, a paste or a picture
// put back from a recovered session.
export function ownFileOf(summary: ImageSummary): string | null {
  const { path } = summary;
  if (typeof path !== 'string' || !path.startsWith('/') || summary.derived === true || summary.restored === true) return null;
  return path;
}

// The user's file a save may write over: never the core's copy a layered document's picture is shown from.
export const replaceableFileOf = (workspace: Workspace, summary: ImageSummary): string | null =>
  workspace.isDocumentCopy(keyOf(summary)) ? null : ownFileOf(summary);

// The file a save dialog places its suggestion beside: the layered document the picture came from, else the picture's own.
export const placingFileOf = (workspace: Workspace, summary: ImageSummary): string | null =>
  workspace.isDocumentCopy(keyOf(summary)) ? workspace.documentPath(keyOf(summary)) : ownFileOf(summary);
