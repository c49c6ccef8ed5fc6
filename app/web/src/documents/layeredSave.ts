// Saving the shown picture as a layered document: the picture and every annotation, still editable
// when the document is opened again.

import { t } from '../i18n';
import { fileNameOf, keyOf } from '../main/workspace';
import { annotationRecords, type DocumentFlows } from './documentFlows';
import { shownSnapshot } from './exportSnapshot';
import { placedName } from './pathRules';
import { isMoving, isPdfPage, ownFileOf } from './pictureKinds';

// Any extension gives way, not only a picture's: a video's document is "clip.lorvane".
const documentName = (fileName: string) => `${fileName.replace(/\.[^./]*$/, '') || fileName}.lorvane`;

const withDocumentExtension = (path: string) => (/\.lorvane$/i.test(path) ? path : `${path}.lorvane`);

// Without `dialog` the remembered document is written again; the dialog opens when there is none.
export async function saveLayered(flows: DocumentFlows, options: { dialog: boolean }): Promise<void> {
  const { controller, annotator, calls } = flows;
  const { workspace } = controller;
  const shown = workspace.current;
  const snapshot = shown && shownSnapshot(workspace, annotator);
  if (!shown || !snapshot || controller.busy) return;
  const key = keyOf(shown);
  const remembered = workspace.documentPath(key);
  const source = ownFileOf(shown);
  let path = remembered;
  const asked = options.dialog || remembered === null;
  if (asked) {
    let chosen: string | null;
    try {
      chosen = await calls.pickDocumentSavePath(remembered ?? placedName(documentName(fileNameOf(shown)), source));
    } catch (caught) {
      controller.reportError(caught);
      return;
    }
    if (typeof chosen !== 'string' || chosen === '') return;
    path = withDocumentExtension(chosen);
  }
  if (path === null) return;
  // An edited picture exists only in the store: the core stores its pixels instead of a file.
  const edited = annotator.snapshot().present.image !== null;
  const sourcePath = edited ? null : isMoving(shown) ? String(shown.path) : source;
  controller.setBusy(true);
  try {
    await calls.saveDocument(snapshot.docId, sourcePath, annotationRecords(snapshot.pictureAnnotations), snapshot.crop, path);
  } catch (caught) {
    controller.reportError(caught);
    return;
  }
  controller.setBusy(false);
  workspace.setDocumentPath(key, path);
  workspace.markSaved(key);
  if (!isPdfPage(shown)) {
    void calls.recentAdd(path, { fileType: 'lorvane', width: Number(shown.width) || null, height: Number(shown.height) || null }).catch(() => undefined);
  }
  if (!asked) return;
  const redacted = snapshot.pictureAnnotations.some((a) => a.kind === 'redaction');
  controller.notifications.notify('save', t('Saved as an editable document'), redacted
    ? t('Obscured areas stay editable, so anyone with this file can uncover them. To share, export an image instead.')
    : path);
}
