// What the core's probe says a file is, and which of the two media views it opens in.

import type { Json, MediaInfo } from '../backend/records';

export type MediaKind = 'animated' | 'video' | 'still';

export interface MediaProbe {
  kind: MediaKind;
  format: string;
  save: string | null;
}

export type MediaBranch = 'annotatable' | 'plain';

const KINDS: readonly string[] = ['animated', 'video', 'still'];
const ANNOTATABLE_ANIMATIONS: readonly string[] = ['gif', 'png', 'apng', 'webp'];
const ANNOTATABLE_VIDEOS: readonly string[] = ['mp4', 'm4v', 'mov'];

// A probe answer the view cannot read counts as no media at all: the file then opens as a picture.
export function readProbe(answer: Json | undefined): MediaProbe | null {
  if (answer === null || typeof answer !== 'object' || Array.isArray(answer)) return null;
  const { kind, format, save } = answer;
  if (typeof kind !== 'string' || !KINDS.includes(kind) || typeof format !== 'string') return null;
  return { kind: kind as MediaKind, format: format.toLowerCase(), save: typeof save === 'string' && save !== '' ? save : null };
}

export function branchOf(probe: MediaProbe): MediaBranch {
  if (probe.kind === 'animated' && ANNOTATABLE_ANIMATIONS.includes(probe.format)) return 'annotatable';
  if (probe.kind === 'video' && ANNOTATABLE_VIDEOS.includes(probe.format)) return 'annotatable';
  return 'plain';
}

export const isVideo = (info: MediaInfo): boolean => info.kind === 'video';

// The extension in lower case, else the format: what save dialogs and the drag tab name the file by.
export function extensionOf(path: string, format: string): string {
  const name = path.slice(path.replace(/\\/g, '/').lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return dot > 0 && dot < name.length - 1 ? name.slice(dot + 1).toLowerCase() : format.toLowerCase();
}
