// The window's edit tools as React sees them: one per window, started with the window's editor, and
// pixel selections offered only where pixels can be edited.

import { useEffect, useReducer, useState, type RefObject } from 'react';
import { MOVING_FORMATS, type Annotator } from '../annotate/editor/annotator';
import type { Backend } from '../backend/client';
import type { ProgressRunner } from '../documents/progressRunner';
import type { WindowController } from '../main/windowController';
import type { ViewerHandle, ViewerProps } from '../viewer/Viewer';
import { EditTools } from './editTools';
import { liftPixels } from './pixelActions';

export function useEditTools(
  controller: WindowController, backend: Backend, annotator: Annotator, progress: ProgressRunner, covered: boolean, viewer?: RefObject<ViewerHandle | null>,
): EditTools {
  const [tools] = useState(() => new EditTools(backend, {
    annotator, progress, notifications: controller.notifications, registerDerived: (docId) => controller.workspace.registerDerived(docId),
    expectPicture: (picture) => viewer?.current?.expect(picture),
  }));
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => tools.subscribe(redraw), [tools]);
  useEffect(() => tools.start(), [tools]);
  // A drag inside the selected pixels lifts them, as "Move as layer" does.
  useEffect(() => {
    const reportError = (caught: unknown) => controller.reportError(caught);
    annotator.setPixelLift(() => void liftPixels({ annotator, tools, calls: backend, notifications: controller.notifications, reportError }));
    return () => annotator.setPixelLift(null);
  }, [annotator, tools, backend, controller]);
  const format = String(annotator.displayDoc?.format ?? '');
  // A video's poster or an animated WebP carries its file's format: the media view knows them.
  const allowed = !covered && !MOVING_FORMATS.has(format) && controller.workspace.mediaKind(annotator.displayDoc) === null;
  useEffect(() => annotator.setPixelAllowed(allowed), [annotator, allowed]);
  return tools;
}

// What the viewer shows of the open mode (the colour preview, the turn, the grown canvas) and the
// trackpad's turn of the picture.
export function editBindings(tools: EditTools): Partial<ViewerProps> {
  const { adjust, rotation } = tools.preview;
  const mode = tools.mode;
  const picture = tools.picture;
  const extent = mode?.kind === 'extend' && picture ? {
    x: -mode.margins.left, y: -mode.margins.top,
    width: picture.width + mode.margins.left + mode.margins.right, height: picture.height + mode.margins.top + mode.margins.bottom,
  } : null;
  return {
    adjust, previewRotation: rotation, ...(extent ? { extent } : {}),
    onViewRotate: (degrees) => void tools.rotateBy(degrees, 'expand'),
  };
}
