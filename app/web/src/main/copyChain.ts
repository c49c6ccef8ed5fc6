// What ⌘C, the page's copy event and "Copy flattened image" copy: the first that applies, in this
// order. Selected PDF text takes its place ahead of the recognised words once the window has it.

import { copyAnnotations, type ClipboardContext } from '../annotate/editor/clipboardActions';
import type { Backend } from '../backend/client';
import { copyFlattenedPicture, type FlattenedCopyWindow } from './copyFlattened';

// What the edit tools copy: the selected recognised words (null when none are), the pixel selection as a
// region of the picture.
export interface ToolCopies {
  words: (() => Promise<unknown>) | null;
  pixels: () => Promise<unknown>;
}

export async function copyFromWindow(clipboard: ClipboardContext, controller: FlattenedCopyWindow, backend: Pick<Backend, 'copyFlattened'>,
  tools: ToolCopies): Promise<void> {
  if (tools.words) await tools.words();
  else if (clipboard.annotator.selectedIds.length > 0) await copyAnnotations(clipboard);
  else if (clipboard.annotator.pixelSelection !== null) await tools.pixels();
  else await copyFlattenedPicture(controller, clipboard.annotator, backend);
}
