// The image commands (palette, menus, band, keys) and why one cannot run now. The first reason that
// applies is the one the user reads.

import { t } from '../i18n';
import { tKey } from '../i18n/tKey';

export interface ImageCommand {
  id: string;
  label: string;
  keywords: readonly string[];
  shortcut: string | null;
}

export const IMAGE_COMMANDS: readonly ImageCommand[] = [
  { id: 'removeBackground', label: tKey('Remove background'), keywords: ['cutout', 'transparent', 'subject', 'matte'], shortcut: null },
  { id: 'upscale2', label: tKey('Upscale 2×'), keywords: ['enlarge', 'resize', 'bigger', 'double'], shortcut: null },
  { id: 'upscale4', label: tKey('Upscale 4×'), keywords: ['enlarge', 'resize', 'bigger', 'quadruple'], shortcut: null },
  { id: 'replace', label: tKey('Replace image…'), keywords: ['swap', 'open another', 'change image', 'base image'], shortcut: null },
  { id: 'crop', label: tKey('Crop'), keywords: ['trim', 'cut', 'region'], shortcut: null },
  { id: 'extend', label: tKey('Extend canvas…'), keywords: ['expand', 'margin', 'outpaint', 'square', 'padding', 'canvas'], shortcut: null },
  { id: 'straighten', label: tKey('Straighten'), keywords: ['perspective', 'deskew', 'document', 'scan', 'keystone'], shortcut: null },
  { id: 'redEye', label: tKey('Fix red eyes'), keywords: ['red-eye', 'eyes', 'flash', 'pupil'], shortcut: null },
  { id: 'rotateLeft', label: tKey('Rotate image left'), keywords: ['turn', 'counterclockwise', '90'], shortcut: '⌘L' },
  { id: 'rotateRight', label: tKey('Rotate image right'), keywords: ['turn', 'clockwise', '90'], shortcut: '⌘R' },
  { id: 'flipHorizontal', label: tKey('Flip horizontal'), keywords: ['mirror'], shortcut: null },
  { id: 'flipVertical', label: tKey('Flip vertical'), keywords: ['mirror'], shortcut: null },
  { id: 'rotateAngle', label: tKey('Rotate by angle…'), keywords: ['straighten', 'level', 'tilt', 'horizon'], shortcut: null },
  { id: 'resize', label: tKey('Resize…'), keywords: ['scale', 'dimensions', 'width', 'height', 'shrink', 'enlarge', 'pixels'], shortcut: null },
  { id: 'adjust', label: tKey('Adjust colours…'), keywords: ['brightness', 'contrast', 'saturation', 'exposure', 'temperature'], shortcut: null },
];

// What the reasons depend on.
export interface EditFacts {
  // The shown picture's size, or null without one.
  picture: { width: number; height: number } | null;
  // An animation or a video is shown in the editor.
  moving: 'animation' | 'video' | null;
  running: boolean;
  // Until the core answers, what it can do is not known.
  capabilities: { removeBackground: readonly string[]; maxPixels: number } | null;
}

const TURNS_AND_FLIPS: ReadonlySet<string> = new Set(['rotateLeft', 'rotateRight', 'flipHorizontal', 'flipVertical', 'resize']);
const CHECKING = tKey('Checking what this machine can do…');

// Megapixels as the limit texts give them.
export const megapixelLimit = (maxPixels: number) => Math.round(maxPixels / 1_000_000);

// Reasons come back in English, to be translated where shown; one with a number comes translated.
export function disabledReason(id: string, facts: EditFacts): string | null {
  if (facts.moving && !TURNS_AND_FLIPS.has(id)) return facts.moving === 'video' ? tKey('Not available for videos') : tKey('Not available for animations and videos');
  if (facts.running) return tKey('Another edit is running');
  if (!facts.picture) return tKey('Open an image first');
  const caps = facts.capabilities;
  if (id === 'removeBackground') {
    if (!caps) return CHECKING;
    return caps.removeBackground.length === 0 ? tKey('Background removal is not available on this machine') : null;
  }
  if (id === 'upscale2' || id === 'upscale4') {
    if (!caps) return CHECKING;
    const factor = id === 'upscale2' ? 2 : 4;
    const { width, height } = facts.picture;
    if (width * height * factor * factor > caps.maxPixels) return t('The result would exceed the {n} MP limit', { n: megapixelLimit(caps.maxPixels) });
  }
  return null;
}
