// The file a drag out of the window or a share hands to another program: the shown picture written
// with its annotations, under its own name with the format's extension.

import type { Annotator } from '../annotate/editor/annotator';
import { extensionOf } from '../backend/fileTypes';
import type { DragFile, ImageSummary } from '../backend/records';
import { fileNameOf, type Workspace } from '../main/workspace';
import { preparePdfDrag } from '../pdf/savePdf';
import { annotationRecords, optionRecord, padRecord } from './documentFlows';
import type { DocumentWindow } from './documentWindow';
import type { ExportFormat, ExportOptions } from './exportSheet';
import { shownSnapshot, type ExportSnapshot } from './exportSnapshot';
import { pictureFormat, readDragFormat } from './formats';
import { stemOf } from './pathRules';
import { isMoving, isPdfPage, isVideoPicture } from './pictureKinds';
import { tKey } from '../i18n/tKey';

// A drag needs the editor at rest and the core free.
export const canPrepareDrag = (controller: Pick<DocumentWindow['controller'], 'busy'>, annotator: Pick<Annotator, 'isEditing'>): boolean =>
  !controller.busy && !annotator.isEditing;

// What the drag tab says it carries: a PDF, an animation or video in its own format, or the picture in
// the drag format ("PNG", "JPG", "WEBP", "TIFF", "BMP", "ORA").
export function dragLabel(workspace: Pick<Workspace, 'mediaKind'>, shown: ImageSummary | null, dragFormat: ExportFormat): string | null {
  if (!shown) return null;
  if (isPdfPage(shown)) return 'PDF';
  const extension = isMoving(workspace, shown) ? extensionOf(String(shown.path ?? '')) : pictureFormat(dragFormat).extension;
  return extension.toUpperCase();
}

// The prepared file, or null: nothing is shown, the window cannot prepare one now, or it failed (the
// failure is reported). Without options the picture is written in the stored drag format.
export async function prepareDragFile(w: DocumentWindow, options?: ExportOptions): Promise<DragFile | null> {
  const { controller, annotator, backend } = w;
  const shown = controller.workspace.current;
  const snapshot = shownSnapshot(controller.workspace, annotator);
  if (!shown || !snapshot || !canPrepareDrag(controller, annotator)) return null;
  // A PDF page drags out as the whole edited PDF.
  if (isPdfPage(shown)) return preparePdfDrag({ controller, annotator, calls: backend });
  try {
    if (isMoving(controller.workspace, shown)) return await prepareMovingDrag(w, shown, snapshot);
    // Busy from the start, so that a second press cannot slip in while the format is read.
    return await controller.whileBusy(async () => {
      const chosen = options ?? { format: await readDragFormat(backend.prefGet) };
      const fileName = `${stemOf(fileNameOf(shown))}.${pictureFormat(chosen.format).extension}`;
      return backend.prepareDrag(snapshot.docId, annotationRecords(snapshot.annotations), fileName, snapshot.crop,
        optionRecord(chosen), padRecord(snapshot));
    });
  } catch (caught) {
    controller.reportError(caught);
    return null;
  }
}

// Animations and videos keep their format and get the annotations drawn on every frame; a video
// takes long enough to show its progress and be cancelled. The frames come from the file shown now
// (after a turn or a trim, the new one), under the name the user opened.
async function prepareMovingDrag(w: DocumentWindow, shown: ImageSummary, snapshot: ExportSnapshot): Promise<DragFile | null> {
  const media = w.annotator.displayDoc ?? shown;
  const source = String(media.path ?? '');
  const prepare = () => w.backend.prepareAnimatedDrag(source, annotationRecords(snapshot.annotations), snapshot.crop, fileNameOf(shown));
  return w.controller.whileBusy(() => (isVideoPicture(w.controller.workspace, media) ? w.progress.run(tKey('Saving video…'), prepare) : prepare()));
}
