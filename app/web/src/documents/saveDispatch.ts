// Save (⌘S): what it writes depends on what the window shows and on what was saved before.

import { t } from '../i18n';
import type { Confirmation } from '../main/dialogs';
import { fileNameOf, keyOf } from '../main/workspace';
import { saveAnnotatedMedia } from '../media/annotatedMediaSave';
import { isAdvancedMode } from './advancedMode';
import { whileClaimed, type DocumentFlows } from './documentFlows';
import { exportSheetFlow } from './exportFlow';
import { isTransparent } from './exportSnapshot';
import { exportOptions, formatOfPath, readExportPreferences, recommendedFormat } from './formats';
import { saveLayered } from './layeredSave';
import { replaceOriginalQuestion } from './pathRules';
import { chooseAndWrite, statOf, writePicture } from './pictureWrite';
import { isMoving, replaceableFileOf } from './pictureKinds';
import { savePdf, shownPdf } from '../pdf/savePdf';
import { shownSubject, stillShown, type SaveSubject } from './saveSubject';
import type { ExportFormat } from './exportSheet';

// Source formats Save writes back into; others (HEIC, SVG, OpenRaster...) go through the dialog.
const WRITABLE_SOURCES: ReadonlySet<ExportFormat | null> = new Set<ExportFormat>(['png', 'jpeg', 'webp', 'tiff', 'bmp']);

const changedQuestion = (name: string): Confirmation => ({
  title: t('“{name}” was changed by another application. Replace it?', { name }),
  buttons: [
    { id: 'cancel', label: t('Cancel') },
    { id: 'saveAs', label: t('Save As…') },
    { id: 'replace', label: t('Replace'), kind: 'danger' },
  ],
  cancelId: 'cancel',
});

export async function save(flows: DocumentFlows): Promise<void> {
  const { controller, annotator } = flows;
  const { workspace } = controller;
  const shown = workspace.current;
  if (!shown) return;
  if (shownPdf(flows)) return savePdf(flows, { forced: false });
  if (workspace.documentPath(keyOf(shown)) !== null) return saveLayered(flows, { dialog: false });
  if (isMoving(workspace, shown)) return saveAnnotatedMedia(flows);
  const subject = shownSubject(workspace, annotator);
  if (!subject || annotator.isEditing) return;
  // The sheet claims the window only once it writes, so it opens after this save let go of it.
  if ((await whileClaimed(controller, () => savePicture(flows, subject))) === 'saveAs') await exportSheetFlow(flows);
}

async function savePicture(flows: DocumentFlows, subject: SaveSubject): Promise<'saveAs' | void> {
  const { controller, annotator, calls } = flows;
  const { workspace } = controller;
  const last = workspace.lastExport(subject.key);
  if (last) {
    const stat = await statOf(flows, last.path);
    if (!stillShown(flows, subject)) return;
    // A disk that cannot tell is no proof that nothing changed: the user decides.
    const changed = stat === 'unknown' || (stat !== 'gone' && (stat.size !== last.size
      || (stat.modifiedMs !== null && last.modifiedMs !== null && stat.modifiedMs !== last.modifiedMs)));
    if (changed) {
      const answer = await controller.dialogs.ask(changedQuestion(fileNameOf({ path: last.path })));
      if (answer === 'saveAs') return 'saveAs';
      if (answer !== 'replace' || !stillShown(flows, subject)) return;
    }
    await writePicture(flows, subject, last.path, last.options);
    return;
  }
  const preferences = await readExportPreferences(calls.prefGet);
  if (!stillShown(flows, subject)) return;
  const source = replaceableFileOf(workspace, subject.shown);
  const sourceFormat = source === null ? null : formatOfPath(source);
  if (source !== null && WRITABLE_SOURCES.has(sourceFormat)) {
    // Asked once per document: after a Replace the picture has a last export, and Save writes it again.
    if ((await controller.dialogs.ask(replaceOriginalQuestion(false))) !== 'replace' || !stillShown(flows, subject)) return;
    await writePicture(flows, subject, source, exportOptions({ ...preferences, format: sourceFormat! }));
    return;
  }
  const format = isAdvancedMode() ? preferences.format : recommendedFormat(source, isTransparent(annotator, subject.snapshot));
  await chooseAndWrite(flows, subject, { ...preferences, format }, null);
}
