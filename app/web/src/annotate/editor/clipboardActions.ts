// Copy, cut and paste of annotations through the system clipboard, with the notices that follow.

import type { Backend } from '../../backend/client';
import { t } from '../../i18n';
import type { Notifications } from '../../notify/notifications';
import type { Point } from '../geometry/types';
import type { Annotator } from './annotator';

export type ClipboardBackend = Pick<Backend, 'writeClipboardText' | 'readClipboardText' | 'clipboardImageLayer'>;

export interface ClipboardContext {
  annotator: Annotator;
  backend: ClipboardBackend;
  notifications: Pick<Notifications, 'notify'>;
  reportError: (caught: unknown) => void;
  viewCentre: () => Point | null;
}

export async function copyAnnotations({ annotator, backend, notifications, reportError }: ClipboardContext): Promise<boolean> {
  const count = annotator.selectedIds.length;
  const text = annotator.copySelection();
  if (text === null) return false;
  try {
    await backend.writeClipboardText(text);
  } catch (caught) {
    reportError(caught);
    return false;
  }
  notifications.notify('clipboard', count === 1 ? t('Annotation copied') : t('{n} annotations copied', { n: count }));
  return true;
}

export async function cutAnnotations(context: ClipboardContext): Promise<void> {
  if (await copyAnnotations(context)) context.annotator.deleteSelected();
}

// Annotations when the clipboard carries them, else its picture; a clipboard that cannot be read is empty.
export async function pasteIntoPicture({ annotator, backend, viewCentre }: ClipboardContext): Promise<boolean> {
  const text = await backend.readClipboardText().catch(() => null);
  if (annotator.pasteText(typeof text === 'string' ? text : null, viewCentre())) return true;
  const layer = await backend.clipboardImageLayer().catch(() => null);
  if (typeof layer !== 'object' || layer === null || Array.isArray(layer)) return false;
  return annotator.pastePicture(layer, viewCentre());
}
