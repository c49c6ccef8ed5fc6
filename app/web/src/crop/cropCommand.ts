// The image command that takes up the crop tool, with the reason it cannot now.

import type { ImageSummary } from '../backend/records';
import type { ImageCommandInfo } from '../commands/registry';

// Frames of an animation or a video share one crop only through their own exports, not the crop tool.
const MOVING: ReadonlySet<string> = new Set(['gif', 'apng', 'video']);

export function cropCommand(shown: ImageSummary | null): ImageCommandInfo {
  const reason = !shown ? 'Open an image first' : MOVING.has(String(shown.format ?? '')) ? 'Not available for animations and videos' : null;
  return { id: 'crop', label: 'Crop', shortcut: null, keywords: ['trim', 'cut', 'region'], reason };
}
