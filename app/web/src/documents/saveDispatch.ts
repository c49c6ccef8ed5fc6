// Save (⌘S): what it writes depends on what the window shows and on what was saved before.

import { t } from '../i18n';
import type { Confirmation } from '../main/dialogs';
import { keyOf } from '../main/workspace';
import { isAdvancedMode } from './advancedMode';
import { notAvailableYet, type DocumentFlows } from './documentFlows';
import { exportSheetFlow } from './exportFlow';
import { isTransparent, shownSnapshot } from './exportSnapshot';
import { exportOptions, formatOfPath, readExportPreferences, recommendedFormat } from './formats';
import { saveLayered } from './layeredSave';
import { replaceOriginalQuestion } from './pathRules';
import { chooseAndWrite, statOf, writePicture } from './pictureWrite';
import { isMoving, isPdfPage, ownFileOf } from './pictureKinds';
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
  const { controller, annotator, calls } = flows;
  const { workspace } = controller;
  const shown = workspace.current;
  if (!shown) return;
  const key = keyOf(shown);
  if (isPdfPage(shown)) return notAvailableYet(controller, 'export_pdf');
  if (workspace.documentPath(key) !== null) return saveLayered(flows, { dialog: false });
  if (isMoving(shown)) return notAvailableYet(controller, 'export_animated');
  const snapshot = shownSnapshot(workspace, annotator);
  if (!snapshot || controller.busy || annotator.isEditing) return;
  const last = workspace.lastExport(key);
  if (last) {
    const stat = await statOf(flows, last.path);
    const changed = stat !== null && (stat.size !== last.size
      || (stat.modifiedMs !== null && last.modifiedMs !== null && stat.modifiedMs !== last.modifiedMs));
    if (changed) {
      const answer = await controller.dialogs.ask(changedQuestion(last.path.replace(/[\\/]+$/, '').split(/[\\/]/).pop() ?? last.path));
      if (answer === 'saveAs') return exportSheetFlow(flows);
      if (answer !== 'replace') return;
    }
    await writePicture(flows, snapshot, last.path, last.options);
    return;
  }
  const preferences = await readExportPreferences(calls.prefGet);
  const source = ownFileOf(shown);
  const sourceFormat = source === null ? null : formatOfPath(source);
  if (source !== null && WRITABLE_SOURCES.has(sourceFormat)) {
    // Asked once per document: after a Replace the picture has a last export, and Save writes it again.
    if ((await controller.dialogs.ask(replaceOriginalQuestion(false))) !== 'replace') return;
    await writePicture(flows, snapshot, source, exportOptions({ ...preferences, format: sourceFormat! }));
    return;
  }
  const format = isAdvancedMode() ? preferences.format : recommendedFormat(source, isTransparent(annotator, snapshot));
  await chooseAndWrite(flows, snapshot, { ...preferences, format }, null);
}
