// Copy without a selection: the picture with its annotations and crop, flattened as an export would
// flatten it, goes on the clipboard as a bitmap.

import type { Annotator } from '../annotate/editor/annotator';
import type { Backend } from '../backend/client';
import { annotationRecords, padRecord } from '../documents/documentFlows';
import { shownSnapshot } from '../documents/exportSnapshot';
import { reportDetails, reportOf, type FlattenReport } from '../documents/flattenReport';
import { isMoving } from '../documents/pictureKinds';
import type { CopyAvailability } from '../documents/sendTargets';
import { t } from '../i18n';
import type { WindowController } from './windowController';

export type FlattenedCopyWindow = Pick<WindowController, 'workspace' | 'busy' | 'notifications' | 'reportError' | 'whileBusy'>;

// Whether the flattened picture can be copied now; the export sheet's Copy tile tells why not.
export function copyAvailability(controller: Pick<FlattenedCopyWindow, 'workspace' | 'busy'>, annotator: Annotator): CopyAvailability {
  const shown = annotator.displayDoc;
  if (shown === null || shownSnapshot(controller.workspace, annotator) === null || annotator.isEditing || controller.busy) return 'refused';
  return isMoving(controller.workspace, shown) ? 'media' : 'available';
}

// The copy's detail lines (the core's warnings, unverified redactions) when the picture reached the
// clipboard, else null. A silent copy (ahead of a social share, whose own toast then carries the
// details) shows no toast.
export async function copyFlattenedPicture(
  controller: FlattenedCopyWindow, annotator: Annotator, backend: Pick<Backend, 'copyFlattened'>, { silent = false } = {},
): Promise<string[] | null> {
  const snapshot = shownSnapshot(controller.workspace, annotator);
  const availability = copyAvailability(controller, annotator);
  if (snapshot === null || availability === 'refused') return null;
  if (availability === 'media') {
    controller.notifications.notify('clipboard', t('Copy is not available for animations and videos'));
    return null;
  }
  let report: FlattenReport;
  try {
    report = reportOf(await controller.whileBusy(() =>
      backend.copyFlattened(snapshot.docId, annotationRecords(snapshot.annotations), snapshot.crop, padRecord(snapshot))), snapshot);
  } catch (caught) {
    controller.reportError(caught);
    return null;
  }
  const details = reportDetails(report);
  if (silent) return details;
  controller.notifications.notify('clipboard', t('Copied {width}×{height} to the clipboard', { width: report.width, height: report.height }),
    details.length ? details.join('\n') : undefined);
  return details;
}
