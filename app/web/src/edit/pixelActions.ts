// What the selected pixels can do: go to the clipboard, be cleared, become a movable picture layer, or
// take a filter of their own. Each edit runs through the window's edit tools, limited to the selection.

import type { Annotator } from '../annotate/editor/annotator';
import { newAnnotationId, type Annotation } from '../annotate/geometry/types';
import type { Backend } from '../backend/client';
import { t } from '../i18n';
import type { Notifications } from '../notify/notifications';
import type { EditTools } from './editTools';
import { NO_ADJUSTMENT, type AdjustPreset } from './operations';

export interface PixelContext {
  annotator: Annotator;
  tools: EditTools;
  calls: Pick<Backend, 'copyRegion' | 'regionImage'>;
  notifications: Pick<Notifications, 'notify'>;
  reportError: (caught: unknown) => void;
}

const docIdOf = (annotator: Annotator) => {
  const id = annotator.displayDoc?.docId;
  return typeof id === 'number' ? id : null;
};

function selection({ annotator }: PixelContext) {
  const rect = annotator.pixelSelection;
  const docId = docIdOf(annotator);
  return rect && docId !== null ? { rect, shape: annotator.pixelShape, docId } : null;
}

export async function copyPixels(c: PixelContext): Promise<boolean> {
  const chosen = selection(c);
  if (!chosen) return false;
  try {
    await c.calls.copyRegion(chosen.docId, chosen.rect, chosen.shape);
  } catch (caught) {
    c.reportError(caught);
    return false;
  }
  c.notifications.notify('clipboard', t('Copied {w}×{h} to the clipboard', { w: chosen.rect.width, h: chosen.rect.height }));
  return true;
}

// Clearing ends the selection; a clear that did not land keeps it.
export async function clearPixels(c: PixelContext, add: readonly Annotation[] = []): Promise<boolean> {
  const chosen = selection(c);
  if (!chosen || c.tools.running) return false;
  const applied = await c.tools.runOp({ op: 'clear' }, { region: chosen.rect, shape: chosen.shape, add });
  if (applied) c.annotator.clearPixelSelection();
  return applied;
}

export async function cutPixels(c: PixelContext): Promise<void> {
  if (await copyPixels(c)) await clearPixels(c);
}

// The selected pixels lifted out: the hole and the new picture layer are one step, the layer selected.
export async function liftPixels(c: PixelContext): Promise<boolean> {
  const chosen = selection(c);
  if (!chosen || c.tools.running) return false;
  let src: string;
  try {
    const answer = (await c.calls.regionImage(chosen.docId, chosen.rect, chosen.shape)) as { dataUrl?: unknown } | null;
    const data = answer?.dataUrl;
    if (typeof data !== 'string' || !data.startsWith('data:image/png;base64,')) throw { code: 'io', message: 'the region came back without a picture' };
    src = data;
  } catch (caught) {
    c.reportError(caught);
    return false;
  }
  const layer: Annotation = { id: newAnnotationId(), kind: 'image', bounds: { ...chosen.rect }, src };
  return clearPixels(c, [layer]);
}

export function filterPixels(c: PixelContext, preset: AdjustPreset): Promise<boolean> {
  const chosen = selection(c);
  if (!chosen) return Promise.resolve(false);
  return c.tools.runOp({ op: 'adjust', ...NO_ADJUSTMENT, ...preset.values }, { region: chosen.rect, shape: chosen.shape });
}

export function removeBackgroundInSelection(c: PixelContext): Promise<boolean> {
  const chosen = selection(c);
  if (!chosen) return Promise.resolve(false);
  return c.tools.runOp({ op: 'removeBackground', method: 'auto' }, { region: chosen.rect, shape: chosen.shape });
}

// One eye filling the selection, its centre given relative to the selection.
export function fixRedEyeInSelection(c: PixelContext): Promise<boolean> {
  const chosen = selection(c);
  if (!chosen) return Promise.resolve(false);
  const { width, height } = chosen.rect;
  const eye = { x: width / 2, y: height / 2, radius: Math.hypot(width, height) / 2 };
  return c.tools.runOp({ op: 'redEye', eyes: [eye] }, { region: chosen.rect, shape: 'rect' });
}

// A pixelating redaction over the selection: an annotation, no edit.
export function pixelateSelection(c: PixelContext): void {
  const chosen = selection(c);
  if (!chosen) return;
  c.annotator.insertAnnotations([{ id: newAnnotationId(), kind: 'redaction', bounds: { ...chosen.rect }, method: 'pixelate', shape: chosen.shape }]);
  c.annotator.clearPixelSelection();
}
