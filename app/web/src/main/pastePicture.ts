// A paste in the document window: annotations or a picture layer from the clipboard go into the shown
// picture; when none applies, the clipboard's picture opens as a new document without a file, replacing
// the shown one so that ⌘Z brings it back.

import { pasteIntoPicture, type ClipboardContext } from '../annotate/editor/clipboardActions';
import type { Backend } from '../backend/client';
import { t } from '../i18n';
import { undoKeys } from '../commands/shortcutText';
import type { WindowController } from './windowController';
import { docIdOf, fileNameOf } from './workspace';
import { tKey } from '../i18n/tKey';

export async function pasteNewPicture(controller: WindowController, backend: Pick<Backend, 'pasteImage'>): Promise<void> {
  const { workspace, notifications } = controller;
  try {
    const summary = await backend.pasteImage();
    const docId = summary ? docIdOf(summary) : null;
    if (!summary || docId === null) {
      notifications.notify('clipboard', tKey('The clipboard has no image'));
      return;
    }
    const replaced = workspace.current !== null;
    const shown = await controller.showReplacing(summary, workspace.newOrigin('clipboard', docId, fileNameOf(summary)));
    if (shown && replaced) {
      notifications.notify('edit', tKey('Image replaced'), t('{keys} to undo', { keys: undoKeys() }), {
        label: tKey('Undo'), run: () => void workspace.undoReplacement(),
      });
    }
  } catch {
    notifications.notify('error', tKey('Paste failed'));
  }
}

// A paste while a drag or a text edit runs does nothing: it must not replace the picture being edited.
export async function paste(context: ClipboardContext, controller: WindowController, backend: Pick<Backend, 'pasteImage'>): Promise<void> {
  if (context.annotator.isEditing) return;
  if (controller.workspace.current !== null) {
    try {
      if (await pasteIntoPicture(context)) return;
    } catch {
      controller.notifications.notify('error', tKey('Paste failed'));
      return;
    }
  }
  await pasteNewPicture(controller, backend);
}
