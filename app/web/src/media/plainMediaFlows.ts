// What the window's commands do while the plain media view shows: turns and flips change only the
// display until a transformed copy is saved; copying and the picture edits are not offered.

import type { Backend } from '../backend/client';
import { extensionOf } from './mediaKinds';
import { isIdentity } from './mediaTransform';
import type { MediaWindow, PlainMedia } from './mediaWindow';
import { tKey } from '../i18n/tKey';

export interface PlainMediaDeps {
  media: MediaWindow;
  calls: Pick<Backend, 'pickMediaSavePath' | 'saveMedia' | 'prepareMediaDrag' | 'startDrag'>;
  notify: (category: string, text: string, detail?: string) => void;
  reportError: (caught: unknown) => void;
  whileBusy: <T>(work: () => Promise<T>) => Promise<T>;
  // Brings back what the media replaced, when something did.
  undoReplacement: () => void;
}

const TRANSFORM_COMMANDS = ['rotateLeft', 'rotateRight', 'flipHorizontal', 'flipVertical'] as const;
export const NOT_FOR_MEDIA = 'Not available for animations and videos';
export const NO_MEDIA_COPY = 'Copy is not available for animations and videos';

// The reason an image command is refused in the plain media view, none for the turns and flips.
export const plainImageReason = (id: string): string | null =>
  (TRANSFORM_COMMANDS as readonly string[]).includes(id) ? null : NOT_FOR_MEDIA;

// "{folder}/{name}[-rotated].{ext}" beside the file.
export function proposedSavePath(plain: PlainMedia): string {
  const path = String(plain.info.path ?? '');
  const ext = extensionOf(path, String(plain.info.format ?? ''));
  const slash = path.replace(/\\/g, '/').lastIndexOf('/');
  const name = path.slice(slash + 1);
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  return `${path.slice(0, slash + 1)}${stem}${isIdentity(plain.display.transform) ? '' : '-rotated'}.${ext}`;
}

export async function savePlainMedia(deps: PlainMediaDeps): Promise<void> {
  const plain = deps.media.plain;
  if (!plain) return;
  const { transform } = plain.display;
  if (!isIdentity(transform) && !plain.info.save) {
    deps.notify('error', tKey('Saving a rotated copy of this format needs ffmpeg'));
    return;
  }
  const path = String(plain.info.path);
  try {
    const chosen = await deps.calls.pickMediaSavePath(proposedSavePath(plain), extensionOf(path, String(plain.info.format ?? '')));
    if (chosen === null) return;
    await deps.whileBusy(() => deps.calls.saveMedia(path, chosen, { ...transform }));
    deps.notify('save', tKey('Saved'), chosen);
  } catch (caught) {
    deps.reportError(caught);
  }
}

export async function dragPlainMedia(deps: PlainMediaDeps): Promise<void> {
  const plain = deps.media.plain;
  if (!plain) return;
  try {
    const file = await deps.calls.prepareMediaDrag(String(plain.info.path), { ...plain.display.transform });
    await deps.calls.startDrag(file);
  } catch (caught) {
    deps.reportError(caught);
  }
}

// The window's command runs that the plain media view takes over while it shows.
export function plainMediaRuns(deps: PlainMediaDeps): Record<string, () => void> {
  const { media } = deps;
  return {
    ...Object.fromEntries(TRANSFORM_COMMANDS.map((id) => [`image.${id}`, () => media.step(id)])),
    'edit.undo': () => {
      if (!media.undo()) deps.undoReplacement();
    },
    'file.copy': () => deps.notify('clipboard', NO_MEDIA_COPY),
    'file.save': () => void savePlainMedia(deps),
    'file.saveAs': () => void savePlainMedia(deps),
  };
}
