// Changes to annotatable media make a new media file through the core, which then replaces the shown
// picture as one undoable step, the annotations following the way the pixels moved.

import type { Backend } from '../backend/client';
import { normaliseError } from '../backend/errors';
import type { ImageSummary, JsonRecord, MediaInfo } from '../backend/records';
import { pointMapForEdit } from '../annotate/geometry/editMap';
import type { EditOp } from '../edit/operations';
import type { ProgressLabel, ProgressRunner } from '../documents/progressRunner';
import { isVideo } from './mediaKinds';
import type { MediaTransform } from './mediaTransform';
import type { MediaWindow } from './mediaWindow';
import { tKey } from '../i18n/tKey';

export interface MediaEditDeps {
  media: MediaWindow;
  calls: Pick<Backend, 'openImage' | 'transformAnimation' | 'editAnimation' | 'trimVideo'>;
  progress: Pick<ProgressRunner, 'run'>;
  applyImageEdit: (picture: ImageSummary, map: ReturnType<typeof pointMapForEdit>) => void;
  registerDerived: (docId: number) => void;
  isBusy: () => boolean;
  whileBusy: <T>(work: () => Promise<T>) => Promise<T>;
  notify: (category: string, text: string) => void;
  reportError: (caught: unknown) => void;
}

export interface MediaEdit {
  run: (path: string) => Promise<string>;
  follow: EditOp | null;
  progress: ProgressLabel | null;
}

const transformed = (calls: MediaEditDeps['calls'], transform: MediaTransform, follow: EditOp): MediaEdit => ({
  run: (path) => calls.transformAnimation(path, { ...transform }),
  follow,
  progress: null,
});

export function turnEdit(calls: MediaEditDeps['calls'], id: string): MediaEdit | null {
  switch (id) {
    case 'rotateRight': return transformed(calls, { rotate: 90, flip: false }, { op: 'rotate', quarterTurns: 1 });
    case 'rotateLeft': return transformed(calls, { rotate: 270, flip: false }, { op: 'rotate', quarterTurns: 3 });
    case 'flipHorizontal': return transformed(calls, { rotate: 0, flip: true }, { op: 'flip', axis: 'horizontal' });
    case 'flipVertical': return transformed(calls, { rotate: 180, flip: true }, { op: 'flip', axis: 'vertical' });
    default: return null;
  }
}

// A turn by any angle: a quarter turn rewrites the file's frames as a transform; any other angle redraws
// every frame, which is slow enough to show progress. None for no turn at all.
export function angleEdit(calls: MediaEditDeps['calls'], degrees: number): MediaEdit | null {
  const a = ((Math.round(degrees * 10) / 10) % 360 + 360) % 360;
  if (a === 0) return null;
  if (a % 90 === 0) {
    return transformed(calls, { rotate: a as MediaTransform['rotate'], flip: false }, { op: 'rotate', quarterTurns: (a / 90) as 1 | 2 | 3 });
  }
  return frameEdit(calls, { op: 'rotateAngle', degrees: a > 180 ? a - 360 : a, fill: 'expand' });
}

// An edit the core makes on every frame (a free turn, a resize); slow enough on a video to show progress.
export const frameEdit = (calls: MediaEditDeps['calls'], op: EditOp): MediaEdit =>
  ({ run: (path) => calls.editAnimation(path, op as unknown as JsonRecord), follow: op, progress: tKey('Editing video…') });

export const trimEdit = (calls: MediaEditDeps['calls'], start: number, end: number): MediaEdit =>
  ({ run: (path) => calls.trimVideo(path, start, end), follow: null, progress: tKey('Trimming video…') });

const TURNS: readonly string[] = ['rotateLeft', 'rotateRight', 'flipHorizontal', 'flipVertical'];
const OFFERED: readonly string[] = [...TURNS, 'resize'];

// Why an image command is refused on annotatable media; none for the turns, the flips and the resize,
// which make a new file.
export function annotatableImageReason(id: string, info: MediaInfo, busy: boolean): string | null {
  if (OFFERED.includes(id)) return busy ? 'Another edit is running' : null;
  return isVideo(info) ? 'Not available for videos' : 'Not available for animations and videos';
}

// What an edit of the picture tools (the resize sheet, the crop tool's corrections and turns) does to the
// media file: quarter turns and flips rewrite it as a transform, anything else redraws every frame.
export function mediaEditOf(calls: MediaEditDeps['calls'], op: EditOp): MediaEdit {
  if (op.op === 'rotate') return transformed(calls, { rotate: (op.quarterTurns * 90) as MediaTransform['rotate'], flip: false }, op);
  if (op.op === 'flip') return turnEdit(calls, op.axis === 'horizontal' ? 'flipHorizontal' : 'flipVertical')!;
  return frameEdit(calls, op);
}

// The resize sheet's answer and the viewer's turn by any angle, on the media file of the shown picture.
export const resizeMedia = (deps: MediaEditDeps, picture: ImageSummary | null, width: number, height: number): Promise<boolean> =>
  runMediaEdit(deps, picture, mediaEditOf(deps.calls, { op: 'resize', width, height }));

export function turnMedia(deps: MediaEditDeps, picture: ImageSummary | null, degrees: number): void {
  const edit = angleEdit(deps.calls, degrees);
  if (edit) void runMediaEdit(deps, picture, edit);
}

// The image commands that act on the media file of the shown picture.
export function annotatableMediaRuns(deps: MediaEditDeps, shown: () => ImageSummary | null): Record<string, () => void> {
  return Object.fromEntries(TURNS.map((id) => [`image.${id}`, () => void runMediaEdit(deps, shown(), turnEdit(deps.calls, id)!)]));
}

// The core says "cancelled"; some of its video paths only say so in the message.
export const isCancellation = (caught: unknown): boolean => {
  const { code, message } = normaliseError(caught);
  return code === 'cancelled' || /cancel/i.test(message);
};

// True once the new file is the shown picture.
export async function runMediaEdit(deps: MediaEditDeps, picture: ImageSummary | null, edit: MediaEdit): Promise<boolean> {
  if (!picture || typeof picture.path !== 'string' || deps.isBusy()) return false;
  const path = picture.path;
  const info = deps.media.infoOf(path);
  try {
    return await deps.whileBusy(async () => {
      const work = () => edit.run(path);
      const made = edit.progress && info && isVideo(info) ? await deps.progress.run(edit.progress, work) : await work();
      if (made === null) return false; // cancelled: the runner said so
      await deps.media.open(made);
      const summary = await deps.calls.openImage(made);
      deps.media.fileUnder(made, String(summary.path ?? made));
      deps.registerDerived(Number(summary.docId));
      const size = (s: ImageSummary) => ({ width: Number(s.width), height: Number(s.height) });
      deps.applyImageEdit(summary, edit.follow ? pointMapForEdit(edit.follow as never, size(picture), size(summary)) : null);
      return true;
    });
  } catch (caught) {
    if (isCancellation(caught)) deps.notify('edit', tKey('Edit cancelled'));
    else deps.reportError(caught);
    return false;
  }
}
