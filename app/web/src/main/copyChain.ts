// What ⌘C, the page's copy event and "Copy flattened image" copy: the first that applies, in this
// order. Selected PDF text and recognised text take their places ahead of the selected pixels once
// the window has them.

import { copyAnnotations, type ClipboardContext } from '../annotate/editor/clipboardActions';
import type { Backend } from '../backend/client';
import { copyFlattenedPicture, type FlattenedCopyWindow } from './copyFlattened';

// `copyPixels` copies the pixel selection as a region of the picture.
export async function copyFromWindow(clipboard: ClipboardContext, controller: FlattenedCopyWindow, backend: Pick<Backend, 'copyFlattened'>,
  copyPixels: () => Promise<unknown>): Promise<void> {
  if (clipboard.annotator.selectedIds.length > 0) await copyAnnotations(clipboard);
  else if (clipboard.annotator.pixelSelection !== null) await copyPixels();
  else await copyFlattenedPicture(controller, clipboard.annotator, backend);
}
