// Writing the flattened picture to a file: the core's write, what the window remembers of it, and the
// toast that tells the outcome.

import { historyOf, EMPTY_STATE } from '../annotate/editor/history';
import { t } from '../i18n';
import type { Confirmation } from '../main/dialogs';
import { fileNameOf } from '../main/workspace';
import { annotationRecords, optionRecord, padRecord, type DocumentFlows } from './documentFlows';
import type { ExportOptions, ExportPreferences } from './exportSheet';
import { reportDetails, reportOf, type FlattenReport } from './flattenReport';
import { placingFileOf, replaceableFileOf } from './pictureKinds';
import { stillShown, type SaveSubject } from './saveSubject';
import { exportOptions, formatOfPath, pictureFormat } from './formats';
import { replaceOriginalQuestion, resolveTypedPath, samePath, suggestedPath } from './pathRules';

interface FileStat {
  exists: boolean;
  size: number;
  modifiedMs: number | null;
}

const MIB = 1_048_576;

export function sizeText(bytes: number): string {
  return bytes >= MIB ? `${(bytes / MIB).toFixed(1)} MiB` : `${Math.max(1, Math.round(bytes / 1024))} KiB`;
}

// What `file_stat` tells of a path: the file, that nothing is there, or nothing to rely on (a failed or
// lying answer), which never counts as gone.
export type StatAnswer = FileStat | 'gone' | 'unknown';

export async function statOf(flows: DocumentFlows, path: string): Promise<StatAnswer> {
  let answer: unknown;
  try {
    answer = await flows.calls.fileStat(path);
  } catch {
    return 'unknown';
  }
  const stat = (answer !== null && typeof answer === 'object' ? answer : {}) as Partial<FileStat>;
  if (stat.exists === false) return 'gone';
  if (stat.exists !== true || typeof stat.size !== 'number') return 'unknown';
  return { exists: true, size: stat.size, modifiedMs: typeof stat.modifiedMs === 'number' ? stat.modifiedMs : null };
}

const replaceExistingQuestion = (name: string): Confirmation => ({
  title: t('“{name}” already exists. Replace it?', { name }),
  buttons: [
    { id: 'cancel', label: t('Cancel'), kind: 'primary' },
    { id: 'replace', label: t('Replace'), kind: 'danger' },
  ],
  cancelId: 'cancel',
});

// The save dialog asked about replacing only the name typed: a path the save changed afterwards (an
// extension added) is asked about here when something is there, or when the disk cannot tell.
export async function mayWriteChangedPath(flows: DocumentFlows, subject: SaveSubject, typed: string, path: string): Promise<boolean> {
  if (path === typed) return true;
  const stat = await statOf(flows, path);
  if (!stillShown(flows, subject)) return false;
  return stat === 'gone' || (await flows.controller.dialogs.ask(replaceExistingQuestion(fileNameOf({ path })))) === 'replace';
}

// Answers whether the file was written. The caller holds the window claimed.
export async function writePicture(flows: DocumentFlows, subject: SaveSubject, path: string, options: ExportOptions): Promise<boolean> {
  const { controller, annotator, calls } = flows;
  const { workspace } = controller;
  const { shown, key, snapshot, written } = subject;
  let report: FlattenReport;
  workspace.noteWrite(path);
  try {
    report = reportOf(await calls.exportFlattened(
      snapshot.docId, annotationRecords(snapshot.annotations), path, snapshot.crop, optionRecord(options), padRecord(snapshot),
    ), snapshot);
  } catch (caught) {
    controller.reportError(caught);
    return false;
  } finally {
    workspace.noteWrite(path);
  }
  const stat = await statOf(flows, path);
  const known = typeof stat === 'object' ? stat : null;
  workspace.setLastExport(key, { path, size: known?.size ?? report.bytes, modifiedMs: known?.modifiedMs ?? null, options });
  workspace.markSaved(key, written);
  const source = replaceableFileOf(workspace, shown);
  // The annotations are pixels of the file now: keeping them editable would draw them twice. Edits made
  // during the write are kept instead, unsaved: throwing them away would lose work.
  if (source !== null && samePath(path, source) && workspace.stillHolds(key, written)) {
    workspace.forget(key);
    if (workspace.current === shown) {
      annotator.restore(historyOf(EMPTY_STATE), shown);
      await flows.wait(40);
      if (workspace.current === shown) await controller.openPath(source);
    }
  }
  void calls.recentAdd(path, { fileType: options.format, width: report.width, height: report.height }).catch(() => undefined);
  const details = [path, ...reportDetails(report)];
  controller.notifications.notify('save', t('Saved {width}×{height} · {size}', { width: report.width, height: report.height, size: sizeText(report.bytes) }),
    details.join('\n'));
  return true;
}

// The save dialog for a chosen format, then the write: a typed extension may change the format, and
// writing over the source file or over a file the dialog did not ask about is confirmed first. The
// caller holds the window claimed.
export async function chooseAndWrite(
  flows: DocumentFlows, subject: SaveSubject, chosen: ExportPreferences, cloudFolder: string | null,
): Promise<boolean> {
  const { controller, calls } = flows;
  const { workspace } = controller;
  const source = replaceableFileOf(workspace, subject.shown);
  const suggested = suggestedPath(fileNameOf(subject.shown), pictureFormat(chosen.format).extension, placingFileOf(workspace, subject.shown), cloudFolder);
  let typed: string | null;
  try {
    typed = await calls.pickSavePath(suggested, chosen.format);
  } catch (caught) {
    controller.reportError(caught);
    return false;
  }
  if (typeof typed !== 'string' || typed === '' || !stillShown(flows, subject)) return false;
  const { path, preferences } = resolveTypedPath(typed, chosen);
  if (source !== null && samePath(path, source)) {
    const answer = await controller.dialogs.ask(replaceOriginalQuestion(formatOfPath(source) === 'ora'));
    if (answer !== 'replace') return false;
  } else if (!(await mayWriteChangedPath(flows, subject, typed, path))) {
    return false;
  }
  if (!stillShown(flows, subject)) return false;
  return writePicture(flows, subject, path, exportOptions(preferences));
}
