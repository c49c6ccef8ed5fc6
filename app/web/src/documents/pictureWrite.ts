// Writing the flattened picture to a file: the core's write, what the window remembers of it, and the
// toast that tells the outcome.

import { historyOf, EMPTY_STATE } from '../annotate/editor/history';
import { t } from '../i18n';
import { fileNameOf, keyOf } from '../main/workspace';
import { annotationRecords, optionRecord, padRecord, type DocumentFlows } from './documentFlows';
import type { ExportOptions, ExportPreferences } from './exportSheet';
import type { ExportSnapshot } from './exportSnapshot';
import { exportOptions, formatOfPath, pictureFormat } from './formats';
import { replaceOriginalQuestion, resolveTypedPath, samePath, suggestedPath } from './pathRules';
import { ownFileOf } from './pictureKinds';

interface WriteReport {
  bytes: number;
  width: number;
  height: number;
  warnings: string[];
  redactionsVerified: boolean;
}

// The core's answer, with what it left out or mistyped taken from what was asked.
function reportOf(answer: unknown, snapshot: ExportSnapshot): WriteReport {
  const r = (answer !== null && typeof answer === 'object' ? answer : {}) as Record<string, unknown>;
  const count = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : fallback);
  return {
    bytes: count(r.bytes, 0),
    width: count(r.width, snapshot.width),
    height: count(r.height, snapshot.height),
    warnings: Array.isArray(r.warnings) ? r.warnings.map(String) : [],
    redactionsVerified: r.redactionsVerified !== false,
  };
}

interface FileStat {
  exists: boolean;
  size: number;
  modifiedMs: number | null;
}

const MIB = 1_048_576;

export function sizeText(bytes: number): string {
  return bytes >= MIB ? `${(bytes / MIB).toFixed(1)} MiB` : `${Math.max(1, Math.round(bytes / 1024))} KiB`;
}

// A failed or lying stat is no stat: the caller falls back on what the write reported.
export async function statOf(flows: DocumentFlows, path: string): Promise<FileStat | null> {
  const stat = (await flows.calls.fileStat(path).catch(() => null)) as Partial<FileStat> | null;
  if (!stat || stat.exists !== true || typeof stat.size !== 'number') return null;
  return { exists: true, size: stat.size, modifiedMs: typeof stat.modifiedMs === 'number' ? stat.modifiedMs : null };
}

// Answers whether the file was written.
export async function writePicture(flows: DocumentFlows, snapshot: ExportSnapshot, path: string, options: ExportOptions): Promise<boolean> {
  const { controller, annotator, calls } = flows;
  const { workspace } = controller;
  const shown = workspace.current;
  if (!shown) return false;
  const key = keyOf(shown);
  // Recorded on both sides of the write: the watcher's event may come while the core still writes.
  controller.writeTimes.record(path);
  controller.setBusy(true);
  let report: WriteReport;
  try {
    report = reportOf(await calls.exportFlattened(
      snapshot.docId, annotationRecords(snapshot.annotations), path, snapshot.crop, optionRecord(options), padRecord(snapshot),
    ), snapshot);
  } catch (caught) {
    controller.reportError(caught);
    return false;
  } finally {
    controller.writeTimes.record(path);
  }
  const stat = await statOf(flows, path);
  workspace.setLastExport(key, { path, size: stat?.size ?? report.bytes, modifiedMs: stat?.modifiedMs ?? null, options });
  workspace.markSaved(key);
  controller.setBusy(false);
  const source = ownFileOf(shown);
  if (source !== null && samePath(path, source)) {
    // The annotations are pixels of the file now: keeping them editable would draw them twice.
    workspace.forget(key);
    if (workspace.current === shown) {
      annotator.restore(historyOf(EMPTY_STATE), shown);
      await flows.wait(40);
      if (workspace.current === shown) await controller.openPath(source);
    }
  }
  void calls.recentAdd(path, { fileType: options.format, width: report.width, height: report.height }).catch(() => undefined);
  const details = [path, ...report.warnings, ...(report.redactionsVerified ? [] : [t('Redactions NOT verified')])];
  controller.notifications.notify('save', t('Saved {width}×{height} · {size}', { width: report.width, height: report.height, size: sizeText(report.bytes) }),
    details.join('\n'));
  return true;
}

// The save dialog for a chosen format, then the write: a typed extension may change the format, and
// writing over the source file is confirmed first.
export async function chooseAndWrite(
  flows: DocumentFlows, snapshot: ExportSnapshot, chosen: ExportPreferences, cloudFolder: string | null,
): Promise<boolean> {
  const { controller, calls } = flows;
  const shown = controller.workspace.current;
  if (!shown) return false;
  const source = ownFileOf(shown);
  const suggested = suggestedPath(fileNameOf(shown), pictureFormat(chosen.format).extension, source, cloudFolder);
  let typed: string | null;
  try {
    typed = await calls.pickSavePath(suggested, chosen.format);
  } catch (caught) {
    controller.reportError(caught);
    return false;
  }
  if (typeof typed !== 'string' || typed === '') return false;
  const { path, preferences } = resolveTypedPath(typed, chosen);
  if (source !== null && samePath(path, source)) {
    const answer = await controller.dialogs.ask(replaceOriginalQuestion(formatOfPath(source) === 'ora'));
    if (answer !== 'replace') return false;
  }
  return writePicture(flows, snapshot, path, exportOptions(preferences));
}
