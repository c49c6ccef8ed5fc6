// Runs the crop tool's edits straight through the core's edit_image, one at a time: the result
// replaces the picture as one undoable step with the annotations carried along, unless the picture
// changed meanwhile. The window's edit controller, with its progress and cancelling, takes this
// place when it is there.

import type { Annotator } from '../annotate/editor/annotator';
import { pointMapForEdit } from '../annotate/geometry/editMap';
import type { Backend } from '../backend/client';
import { normaliseError } from '../backend/errors';
import type { JsonRecord } from '../backend/records';
import type { Workspace } from '../main/workspace';
import type { Notifications } from '../notify/notifications';
import type { RunEdit } from './cropTool';

const docIdOf = (doc: JsonRecord | null) => (doc && typeof doc.docId === 'number' ? doc.docId : null);

// The window's side of it: where notices go, and the workspace that keeps edited pictures open.
export interface EditWindow {
  notifications: Pick<Notifications, 'notify'>;
  workspace: Pick<Workspace, 'registerDerived'>;
}

export function directEdit(backend: Pick<Backend, 'editImage' | 'closeImage'>, annotator: Annotator, controller: EditWindow): RunEdit {
  let running = false;
  const notify = (category: string, text: string, detail?: string) => void controller.notifications.notify(category, text, detail);
  return async (op) => {
    const shown = annotator.displayDoc;
    const docId = docIdOf(shown);
    const before = annotator.docSize;
    if (running || docId === null || !before) return false;
    running = true;
    try {
      const answer = (await backend.editImage(docId, op as unknown as JsonRecord)) as JsonRecord;
      const summary = answer.summary as JsonRecord;
      const made = docIdOf(summary);
      if (annotator.displayDoc !== shown) {
        if (made !== null) void backend.closeImage(made).catch(() => undefined);
        notify('edit', 'Edit discarded: the image changed');
        return false;
      }
      const after = { width: Number(summary.width), height: Number(summary.height) };
      annotator.applyImageEdit(summary, pointMapForEdit(op, before, after));
      if (made !== null) controller.workspace.registerDerived(made);
      return true;
    } catch (caught) {
      const error = normaliseError(caught);
      if (error.code === 'cancelled') notify('edit', 'Edit cancelled');
      else notify('error', 'Edit failed', error.message);
      return false;
    } finally {
      running = false;
    }
  };
}
