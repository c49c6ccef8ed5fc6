// What an export writes of the shown picture: its annotations and crop, and, when annotations reach
// past the picture's edges, the room added around it so that nothing drawn is cut off.

import type { Annotator } from '../annotate/editor/annotator';
import { rotatedBounds } from '../annotate/geometry/bounds';
import { translateAnnotation } from '../annotate/geometry/drag';
import { isLinkNote, type Annotation, type Measure, type Rect } from '../annotate/geometry/types';
import type { Workspace } from '../main/workspace';
import { isMoving, isPdfPicture } from './pictureKinds';
import { withLinesAsDrawn } from '../pdf/lineBaking';

export interface Padding {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface ExportSnapshot {
  docId: number;
  // As the user drew them, in picture coordinates: what a layered document keeps.
  pictureAnnotations: readonly Annotation[];
  // What the core renders: shifted by the padding when there is one.
  annotations: readonly Annotation[];
  crop: Rect | null;
  pad: Padding | null;
  width: number;
  height: number;
}

export interface SnapshotPicture {
  docId: number;
  width: number;
  height: number;
}

// Bounds computed in floating point land a hair off whole pixels; that hair must not add a pixel row.
const TOLERANCE = 0.000001;

// Link notes only mark where a PDF link sits, and redactions are clipped to the picture: neither grows it.
const growsPicture = (a: Annotation) => a.kind !== 'redaction' && !isLinkNote(a);

function overhang(picture: SnapshotPicture, annotations: readonly Annotation[], measure: Measure): Padding | null {
  let x0 = 0, y0 = 0, x1 = picture.width, y1 = picture.height;
  for (const a of annotations.filter(growsPicture)) {
    const b = rotatedBounds(a, measure);
    if (![b.x, b.y, b.width, b.height].every(Number.isFinite)) continue;
    x0 = Math.min(x0, Math.floor(b.x + TOLERANCE));
    y0 = Math.min(y0, Math.floor(b.y + TOLERANCE));
    x1 = Math.max(x1, Math.ceil(b.x + b.width - TOLERANCE));
    y1 = Math.max(y1, Math.ceil(b.y + b.height - TOLERANCE));
  }
  const pad = { left: 0 - x0, top: 0 - y0, right: x1 - picture.width, bottom: y1 - picture.height };
  return pad.left || pad.top || pad.right || pad.bottom ? pad : null;
}

// A crop decides the output alone; without one, and where growth is allowed, the output covers every
// annotation that draws.
export function exportSnapshot(
  picture: SnapshotPicture, annotations: readonly Annotation[], crop: Rect | null, growth: boolean, measure: Measure,
): ExportSnapshot {
  const plain = { docId: picture.docId, pictureAnnotations: annotations, annotations, crop, pad: null };
  if (crop) return { ...plain, width: Math.max(1, Math.round(crop.width)), height: Math.max(1, Math.round(crop.height)) };
  const pad = growth ? overhang(picture, annotations, measure) : null;
  if (!pad) return { ...plain, width: picture.width, height: picture.height };
  return {
    ...plain,
    annotations: annotations.map((a) => translateAnnotation(a, pad.left, pad.top)),
    pad,
    width: picture.width + pad.left + pad.right,
    height: picture.height + pad.top + pad.bottom,
  };
}

// The snapshot of what the window shows, or null when it shows no picture. PDF pages, the PDF editor's
// page pictures, animations and videos keep their own size: their pages and frames are fixed.
export function shownSnapshot(workspace: Workspace, annotator: Annotator): ExportSnapshot | null {
  const opened = workspace.current;
  const shown = annotator.displayDoc;
  if (!opened || !shown || typeof shown.docId !== 'number') return null;
  const { present } = annotator.snapshot();
  const picture = { docId: shown.docId, width: Number(shown.width) || 0, height: Number(shown.height) || 0 };
  const growth = !isPdfPicture(opened) && !isMoving(workspace, opened);
  const snapshot = exportSnapshot(picture, present.list, present.crop, growth, annotator.measure);
  // The core draws a PDF page's retyped lines as the page shows them only when it knows them as lines.
  return isPdfPicture(opened) ? { ...snapshot, annotations: withLinesAsDrawn(snapshot.annotations) } : snapshot;
}

// Room added around the picture is transparent, like the picture's own alpha.
export const isTransparent = (annotator: Annotator, snapshot: ExportSnapshot): boolean =>
  annotator.displayDoc?.hasAlpha === true || snapshot.pad !== null;
