// Saving the shown picture as a layered document: the picture and every annotation, still editable
// when the document is opened again.

import { t } from '../i18n';
import { fileNameOf } from '../main/workspace';
import { annotationRecords, whileClaimed, type DocumentFlows } from './documentFlows';
import { placedName } from './pathRules';
import { isMoving, isPdfPage, ownFileOf, placingFileOf } from './pictureKinds';
import { mayWriteChangedPath } from './pictureWrite';
import { shownSubject, stillShown, type SaveSubject } from './saveSubject';

// Any extension gives way, not only a picture's: a video's document is "clip.lorvane".
const documentName = (fileName: string) => `${fileName.replace(/\.[^./]*$/, '') || fileName}.lorvane`;

export const isLayeredPath = (path: string): boolean => /\.lorvane$/i.test(path);

const withDocumentExtension = (path: string) => (isLayeredPath(path) ? path : `${path}.lorvane`);

// Without `dialog` the remembered document is written again; the dialog opens when there is none.
export async function saveLayered(flows: DocumentFlows, options: { dialog: boolean }): Promise<void> {
  const subject = shownSubject(flows.controller.workspace, flows.annotator);
  if (subject) await whileClaimed(flows.controller, () => writeLayered(flows, subject, options.dialog));
}

async function writeLayered(flows: DocumentFlows, subject: SaveSubject, dialog: boolean): Promise<void> {
  const { controller, calls } = flows;
  const { workspace } = controller;
  const { shown, key, snapshot, written } = subject;
  const remembered = workspace.documentPath(key);
  let path = remembered;
  const asked = dialog || remembered === null;
  if (asked) {
    let chosen: string | null;
    try {
      chosen = await calls.pickDocumentSavePath(remembered ?? placedName(documentName(fileNameOf(shown)), placingFileOf(workspace, shown)));
    } catch (caught) {
      controller.reportError(caught);
      return;
    }
    if (typeof chosen !== 'string' || chosen === '' || !stillShown(flows, subject)) return;
    path = withDocumentExtension(chosen);
    if (!(await mayWriteChangedPath(flows, subject, chosen, path)) || !stillShown(flows, subject)) return;
  }
  if (path === null) return;
  // An edited picture exists only in the store: the core stores its pixels instead of a file.
  const sourcePath = written.editedDocId !== null ? null : isMoving(workspace, shown) ? String(shown.path) : ownFileOf(shown);
  workspace.noteWrite(path);
  try {
    await calls.saveDocument(snapshot.docId, sourcePath, annotationRecords(snapshot.pictureAnnotations), snapshot.crop, path);
  } catch (caught) {
    controller.reportError(caught);
    return;
  } finally {
    workspace.noteWrite(path);
  }
  workspace.setDocumentPath(key, path);
  workspace.markSaved(key, written);
  if (!isPdfPage(shown)) {
    void calls.recentAdd(path, { fileType: 'lorvane', width: Number(shown.width) || null, height: Number(shown.height) || null }).catch(() => undefined);
  }
  if (!asked) return;
  const redacted = snapshot.pictureAnnotations.some((a) => a.kind === 'redaction');
  controller.notifications.notify('save', t('Saved as an editable document'), redacted
    ? t('Obscured areas stay editable, so anyone with this file can uncover them. To share, export an image instead.')
    : path);
}
