// What ⌘C, the page's copy event and "Copy flattened image" copy: the first that applies, in this
// order. Selected PDF text, recognised text and pixel regions take their places ahead of the
// flattened picture once the window has them.

import { copyAnnotations, type ClipboardContext } from '../annotate/editor/clipboardActions';
import type { Backend } from '../backend/client';
import { copyFlattenedPicture, type FlattenedCopyWindow } from './copyFlattened';

export async function copyFromWindow(clipboard: ClipboardContext, controller: FlattenedCopyWindow, backend: Pick<Backend, 'copyFlattened'>): Promise<void> {
  if (clipboard.annotator.selectedIds.length > 0) await copyAnnotations(clipboard);
  else await copyFlattenedPicture(controller, clipboard.annotator, backend);
}
