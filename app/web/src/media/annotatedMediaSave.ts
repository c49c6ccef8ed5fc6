// Save of an annotated animation or video: the media file is written again in its own format, with the
// annotations drawn on every frame and every frame cut to the crop. Save, the export sheet's own-format
// choice and the save before closing all end here.

import { annotationRecords, whileClaimed, type DocumentFlows } from '../documents/documentFlows';
import { placedName } from '../documents/pathRules';
import { isVideoPicture, placingFileOf } from '../documents/pictureKinds';
import { shownSubject, stillShown } from '../documents/saveSubject';
import { t } from '../i18n';
import { fileNameOf } from '../main/workspace';
import { isCancellation } from './mediaEdits';
import { extensionOf } from './mediaKinds';
import { tKey } from '../i18n/tKey';

// "{name}-annotated.{ext}": any extension gives way, not only a picture's ("clip.mp4" → "clip-annotated.mp4").
export function annotatedName(fileName: string, extension: string): string {
  const stem = fileName.replace(/\.[^./\\]*$/, '') || fileName;
  return `${stem}-annotated.${extension}`;
}

export async function saveAnnotatedMedia(flows: DocumentFlows): Promise<void> {
  const { controller, annotator, calls, progress } = flows;
  const { workspace } = controller;
  const subject = shownSubject(workspace, annotator);
  // The frames come from the file shown now: after a turn or a trim that is the new file, not the one opened.
  const media = annotator.displayDoc;
  if (!subject || !media || typeof media.path !== 'string' || annotator.isEditing) return;
  const mediaPath = media.path;
  const extension = extensionOf(mediaPath, 'gif');
  await whileClaimed(controller, async () => {
    let chosen: string | null;
    try {
      const proposed = placedName(annotatedName(fileNameOf(subject.shown), extension), placingFileOf(workspace, subject.shown));
      chosen = await calls.pickMediaSavePath(proposed, extension);
    } catch (caught) {
      controller.reportError(caught);
      return;
    }
    if (typeof chosen !== 'string' || chosen === '' || !stillShown(flows, subject)) return;
    const { annotations, crop } = subject.snapshot;
    const write = async () => {
      await calls.exportAnimated(mediaPath, annotationRecords(annotations), crop, chosen);
      return true;
    };
    workspace.noteWrite(chosen);
    try {
      const written = isVideoPicture(workspace, media) ? await progress.run(tKey('Saving video…'), write) : await write();
      if (!written) return; // cancelled: the progress box said so
    } catch (caught) {
      if (isCancellation(caught)) controller.notifications.notify('edit', t('Edit cancelled'));
      else controller.reportError(caught);
      return;
    } finally {
      workspace.noteWrite(chosen);
    }
    workspace.markSaved(subject.key, subject.written);
    controller.notifications.notify('save', t('Saved'), chosen);
  });
}
