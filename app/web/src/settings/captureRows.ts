// Which global shortcuts the Capture tab offers on this system, from the capture capabilities.

import type { CaptureMode, RecordMode } from '../commands/registry';
import type { ShortcutKey } from './shortcutRecorder';

// The fields of the core's capability record that the settings read.
export interface SheetCapabilities {
  platform: string;
  modes: readonly CaptureMode[];
  videoModes: readonly CaptureMode[];
  notes: readonly string[];
}

const RECORD_KEYS: Readonly<Record<CaptureMode, RecordMode>> = { region: 'recordRegion', window: 'recordWindow', screen: 'recordScreen' };
const ROW_ORDER: readonly CaptureMode[] = ['region', 'window', 'screen'];

// Null capabilities are not known yet: no row until they are. A system that names no recording modes
// still records a region and a screen, unless it is one the core knows nothing of.
export function shortcutRows(capabilities: SheetCapabilities | null): ShortcutKey[] {
  if (capabilities === null) return [];
  const recording = capabilities.videoModes.length > 0 ? capabilities.videoModes : capabilities.platform === 'other' ? [] : ['region', 'screen'];
  return [
    ...ROW_ORDER.filter((mode) => capabilities.modes.includes(mode)),
    ...ROW_ORDER.filter((mode) => recording.includes(mode)).map((mode) => RECORD_KEYS[mode]),
  ];
}
