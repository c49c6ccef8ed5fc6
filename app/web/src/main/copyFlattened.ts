// Copy without a selection: the picture with its annotations and crop, flattened as an export would
// flatten it, goes on the clipboard as a bitmap.

import { MOVING_FORMATS, type Annotator } from '../annotate/editor/annotator';
import type { Backend } from '../backend/client';
import { annotationRecords, padRecord } from '../documents/documentFlows';
import { shownSnapshot } from '../documents/exportSnapshot';
import { t } from '../i18n';
import type { WindowController } from './windowController';

interface CopyReport {
  width: number;
  height: number;
  redactionsVerified: boolean;
  warnings: string[];
}

export type FlattenedCopyWindow = Pick<WindowController, 'workspace' | 'busy' | 'notifications' | 'reportError' | 'whileBusy'>;

// True when the picture reached the clipboard. A silent copy (ahead of a social share, which says
// what happened itself) shows no toast.
export async function copyFlattenedPicture(
  controller: FlattenedCopyWindow, annotator: Annotator, backend: Pick<Backend, 'copyFlattened'>, { silent = false } = {},
): Promise<boolean> {
  const snapshot = shownSnapshot(controller.workspace, annotator);
  if (snapshot === null || annotator.isEditing || controller.busy) return false;
  if (MOVING_FORMATS.has(String(annotator.displayDoc?.format ?? ''))) {
    controller.notifications.notify('clipboard', 'Copy is not available for animations and videos');
    return false;
  }
  let report: CopyReport;
  try {
    report = (await controller.whileBusy(() =>
      backend.copyFlattened(snapshot.docId, annotationRecords(snapshot.annotations), snapshot.crop, padRecord(snapshot)))) as CopyReport;
  } catch (caught) {
    controller.reportError(caught);
    return false;
  }
  if (silent) return true;
  const details = [...(report.warnings ?? []), ...(report.redactionsVerified === false ? [t('Redactions NOT verified')] : [])];
  controller.notifications.notify('clipboard', t('Copied {width}×{height} to the clipboard', { width: report.width, height: report.height }),
    details.length ? details.join('\n') : undefined);
  return true;
}
