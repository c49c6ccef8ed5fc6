// Copy without a selection: the picture with its annotations and crop, flattened as an export would
// flatten it, goes on the clipboard as a bitmap.

import { MOVING_FORMATS, type Annotator } from '../annotate/editor/annotator';
import type { Backend } from '../backend/client';
import { t } from '../i18n';
import type { WindowController } from './windowController';
import { docIdOf } from './workspace';

interface CopyReport {
  width: number;
  height: number;
  redactionsVerified: boolean;
  warnings: string[];
}

export async function copyFlattenedPicture(controller: WindowController, annotator: Annotator, backend: Pick<Backend, 'copyFlattened'>): Promise<void> {
  const docId = docIdOf(controller.workspace.current);
  if (docId === null || annotator.isEditing || controller.busy) return;
  if (MOVING_FORMATS.has(String(annotator.displayDoc?.format ?? ''))) {
    controller.notifications.notify('clipboard', 'Copy is not available for animations and videos');
    return;
  }
  const { present } = annotator.snapshot();
  try {
    const report = (await backend.copyFlattened(docId, present.list as unknown as Parameters<Backend['copyFlattened']>[1], present.crop)) as CopyReport;
    const details = [...(report.warnings ?? []), ...(report.redactionsVerified === false ? [t('Redactions NOT verified')] : [])];
    controller.notifications.notify('clipboard', t('Copied {width}×{height} to the clipboard', { width: report.width, height: report.height }),
      details.length ? details.join('\n') : undefined);
  } catch (caught) {
    controller.reportError(caught);
  }
}
