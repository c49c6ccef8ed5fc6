// The stand-in's annotated export and drag-out of animations and videos, in the core's shapes: a video's
// export holds the one edit slot, tells its progress as "Saving video" and can be cancelled; a drag gets
// a fresh drag folder with the preview beside the file, and an annotated drag is reused while unchanged.

import type { CommandError } from '../backend/errors';
import type { EditSimulator } from './edits';
import { pictureSize } from './samples';
import type { Clock } from './timing';

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Args = Record<string, any>;
type DragFile = { path: string; icon: string };

const DRAG_ROOT = '/tmp/Lorvane-drag';
const PREVIEW = '.drag-preview.png';
const CACHE_MS = 900_000;
const CACHED = 4;

const VIDEO = /\.(mp4|m4v|mov)$/i;
const lastComponent = (path: string) => path.replace(/\/+$/, '').split('/').pop() ?? '';

// The drag's file name: the last component of what the page asked for, unless it is empty or hidden.
export function dragFileName(asked: unknown): string {
  const name = typeof asked === 'string' ? lastComponent(asked) : '';
  return name === '' || name.startsWith('.') ? 'animation.gif' : name;
}

const encodeFailed = (text: string): CommandError => ({ code: 'io', message: `encode failed: ${text}` });

// The crop in the frame's own pixels, snapped outward; nothing of it inside the frame fails as the core fails.
function checkCrop(crop: unknown, source: string): void {
  if (crop === null || crop === undefined) return;
  const { x, y, width, height } = crop as { x: number; y: number; width: number; height: number };
  const frame = pictureSize(source);
  const left = Math.max(0, Math.floor(x));
  const top = Math.max(0, Math.floor(y));
  const right = Math.min(frame.width, Math.ceil(x + width));
  const bottom = Math.min(frame.height, Math.ceil(y + height));
  if (!(right > left && bottom > top)) throw encodeFailed('crop is empty or outside the image');
}

export function mediaExportCommands(edits: EditSimulator, clock: Clock) {
  let folders = 0;
  const cache: Array<{ key: string; file: DragFile; at: number }> = [];
  const dragFolder = () => `${DRAG_ROOT}/4242-${clock.now()}-${++folders}`;
  const exportTo = async ({ sourcePath, crop }: Args) => {
    checkCrop(crop, String(sourcePath));
    if (VIDEO.test(String(sourcePath))) await edits.work(() => 'Saving video', { code: 'cancelled', message: 'saving was cancelled' });
  };

  return {
    export_animated: async (args: Args) => {
      await exportTo(args);
      return null;
    },
    prepare_animated_drag: async (args: Args): Promise<DragFile> => {
      const name = dragFileName(args.fileName);
      const key = JSON.stringify([args.sourcePath, args.annotations, args.crop ?? null, name]);
      const hit = cache.find((entry) => entry.key === key && clock.now() - entry.at < CACHE_MS);
      if (hit) return hit.file;
      const folder = dragFolder();
      if ((args.annotations?.length ?? 0) > 0 || args.crop) await exportTo(args);
      const file = { path: `${folder}/${name}`, icon: `${folder}/${PREVIEW}` };
      cache.splice(0, cache.length, ...[{ key, file, at: clock.now() }, ...cache.filter((entry) => entry.key !== key)].slice(0, CACHED));
      return file;
    },
    // An unturned file is dragged itself; a turned one is a copy under its own name.
    prepare_media_drag: ({ path, transform }: Args): DragFile => {
      const folder = dragFolder();
      const turned = (transform?.rotate ?? 0) % 360 !== 0 || transform?.flip === true;
      return { path: turned ? `${folder}/${lastComponent(String(path)) || 'media'}` : String(path), icon: `${folder}/${PREVIEW}` };
    },
  };
}
