// What this system lets the window capture and record, and the global shortcuts set for it, read from
// the core's answers: anything the answer does not hold in the expected form counts as not offered.

import type { CaptureMode, RecordMode } from '../commands/registry';
import { acceleratorGlyphs } from '../commands/shortcutText';

export const CAPTURE_MODES: readonly CaptureMode[] = ['region', 'window', 'screen'];

export interface Capabilities {
  platform: string;
  modes: readonly CaptureMode[];
  systemPicker: boolean;
  notes: readonly string[];
  videoModes: readonly CaptureMode[];
  videoSystemPicker: boolean;
  videoAudio: boolean;
  videoSystemAudio: boolean;
  videoHidePointer: boolean;
  sizedWindow: boolean;
}

export type CaptureShortcuts = Partial<Record<CaptureMode | RecordMode, string>>;

const SHORTCUT_KEYS: readonly (CaptureMode | RecordMode)[] = [...CAPTURE_MODES, 'recordRegion', 'recordWindow', 'recordScreen'];

export const isCaptureMode = (value: unknown): value is CaptureMode => CAPTURE_MODES.includes(value as CaptureMode);

// In the core's order: its first mode is the default where region capture is missing.
const modesOf = (value: unknown): CaptureMode[] => (Array.isArray(value) ? [...new Set(value.filter(isCaptureMode))] : []);

export function readCapabilities(answer: unknown): Capabilities | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const raw = answer as Record<string, unknown>;
  const flag = (key: string) => raw[key] === true;
  return {
    platform: typeof raw.platform === 'string' ? raw.platform : 'other',
    modes: modesOf(raw.modes),
    systemPicker: flag('systemPicker'),
    notes: Array.isArray(raw.notes) ? raw.notes.filter((n): n is string => typeof n === 'string') : [],
    videoModes: modesOf(raw.videoModes),
    videoSystemPicker: flag('videoSystemPicker'),
    videoAudio: flag('videoAudio'),
    videoSystemAudio: flag('videoSystemAudio'),
    videoHidePointer: flag('videoHidePointer'),
    sizedWindow: flag('sizedWindow'),
  };
}

// The accelerators of a `capture_shortcuts` answer {shortcuts, errors}; keys without one are left out.
export function readShortcuts(answer: unknown): CaptureShortcuts | null {
  const shortcuts = (answer as { shortcuts?: unknown } | null)?.shortcuts;
  if (typeof shortcuts !== 'object' || shortcuts === null) return null;
  const found: CaptureShortcuts = {};
  for (const key of SHORTCUT_KEYS) {
    const text = (shortcuts as Record<string, unknown>)[key];
    if (typeof text === 'string' && text.trim() !== '') found[key] = text;
  }
  return found;
}

// The split button's main mode: region when offered, else the first that is.
export const defaultCaptureMode = (modes: readonly CaptureMode[]): CaptureMode | null =>
  modes.includes('region') ? 'region' : (modes[0] ?? null);

// Before the system lists its recording modes, any mode but a window's is worth offering: recording
// then leads to the setup sheet that installs what is missing.
export const canRecord = (videoModes: readonly CaptureMode[], mode: CaptureMode): boolean =>
  videoModes.length === 0 ? mode !== 'window' : videoModes.includes(mode);

export const RECORD_KEY: Readonly<Record<CaptureMode, RecordMode>> = { region: 'recordRegion', window: 'recordWindow', screen: 'recordScreen' };

// A global shortcut in the menus' glyphs, or nothing when the key has none.
export function shortcutGlyphs(shortcuts: CaptureShortcuts, key: keyof CaptureShortcuts): string | undefined {
  const text = shortcuts[key];
  return text ? acceleratorGlyphs(text) || undefined : undefined;
}
