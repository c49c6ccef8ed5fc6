// Turning a key press into a global shortcut's accelerator ("CommandOrControl+Shift+2"), and the checks
// a new accelerator passes before the whole set goes to the core.

import type { KeyPress } from '../commands/keyMap';
import type { CaptureMode, RecordMode } from '../commands/registry';
import { CAPTURE_ROWS } from '../commands/shortcutSections';
import { tKey } from '../i18n/tKey';

export type ShortcutKey = CaptureMode | RecordMode;
export type Shortcuts = Record<ShortcutKey, string | null>;

export const NO_SHORTCUTS: Shortcuts = {
  region: null, window: null, screen: null, recordRegion: null, recordWindow: null, recordScreen: null,
};

export type Recorded =
  | { kind: 'waiting' }
  | { kind: 'cleared' }
  | { kind: 'refused'; message: string }
  | { kind: 'recorded'; accelerator: string };

export const KEY_REFUSED = tKey('This key cannot be used in a shortcut');
export const MODIFIER_NEEDED = tKey('Include ⌘/Ctrl, Alt or Shift (F-keys and PrintScreen work alone)');

const MODIFIER_KEYS: ReadonlySet<string> = new Set(['Meta', 'Control', 'Shift', 'Alt', 'AltGraph', 'OS']);

const NAMED_CODES: ReadonlySet<string> = new Set([
  'Space', 'Enter', 'Tab', 'Delete', 'Insert', 'Home', 'End', 'PageUp', 'PageDown', 'PrintScreen', 'Minus', 'Equal', 'Comma',
  'Period', 'Slash', 'Backslash', 'Semicolon', 'Quote', 'Backquote', 'BracketLeft', 'BracketRight',
]);

// The key's name in an accelerator, read from the physical key so that the keyboard layout and the
// modifiers held do not change it; null for a key no accelerator can name.
export function keyName(code: string): string | null {
  const match = /^(?:Key([A-Z])|Digit(\d)|Numpad(\d)|(F(?:[1-9]|1\d|2[0-4]))|Arrow(Up|Down|Left|Right))$/.exec(code);
  if (match) {
    const [, letter, digit, numpad, fKey, arrow] = match;
    return letter ?? digit ?? (numpad !== undefined ? `Num${numpad}` : fKey ?? arrow);
  }
  if (code === 'NumpadEnter') return 'Enter';
  return NAMED_CODES.has(code) ? code : null;
}

// The Command key stands for Ctrl elsewhere, so that a shortcut recorded on one system means the
// same hand position on the other; the remaining one of the two is named for what it is there.
function modifiersOf(press: KeyPress, mac: boolean): string[] {
  const command = mac ? press.meta : press.ctrl;
  const other = mac ? press.ctrl : press.meta;
  return [
    ...(command ? ['CommandOrControl'] : []),
    ...(other ? [mac ? 'Control' : 'Super'] : []),
    ...(press.alt ? ['Alt'] : []),
    ...(press.shift ? ['Shift'] : []),
  ];
}

export function recordKey(press: KeyPress, mac: boolean): Recorded {
  const modifiers = modifiersOf(press, mac);
  if ((press.key === 'Backspace' || press.key === 'Delete') && modifiers.length === 0) return { kind: 'cleared' };
  if (MODIFIER_KEYS.has(press.key)) return { kind: 'waiting' };
  const key = keyName(press.code);
  if (key === null) return { kind: 'refused', message: KEY_REFUSED };
  if (modifiers.length === 0 && !/^F\d+$/.test(key) && key !== 'PrintScreen') return { kind: 'refused', message: MODIFIER_NEEDED };
  return { kind: 'recorded', accelerator: [...modifiers, key].join('+') };
}

export const shortcutLabel = (key: ShortcutKey): string => CAPTURE_ROWS.find(([mode]) => mode === key)?.[1] ?? key;

// The English label of another row that already has this accelerator, compared without case, or null.
export function usedBy(shortcuts: Shortcuts, key: ShortcutKey, accelerator: string | null): string | null {
  if (accelerator === null) return null;
  const wanted = accelerator.toLowerCase();
  const other = CAPTURE_ROWS.find(([mode]) => mode !== key && shortcuts[mode]?.toLowerCase() === wanted);
  return other ? other[1] : null;
}

export interface ShortcutError {
  key: ShortcutKey;
  message: string;
}

export interface ShortcutAnswer {
  shortcuts: Shortcuts;
  errors: ShortcutError[];
}

const isShortcutKey = (value: unknown): value is ShortcutKey => CAPTURE_ROWS.some(([mode]) => mode === value);
const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

// The core's answer to `capture_shortcuts` and `set_capture_shortcuts`: keys it does not name are unset,
// errors for keys that are not shortcut rows are dropped.
export function readShortcutAnswer(raw: unknown): ShortcutAnswer {
  const answer = isRecord(raw) ? raw : {};
  const given = isRecord(answer.shortcuts) ? answer.shortcuts : {};
  const shortcuts = { ...NO_SHORTCUTS };
  for (const [mode] of CAPTURE_ROWS) {
    const value = given[mode];
    shortcuts[mode] = typeof value === 'string' && value !== '' ? value : null;
  }
  const errors = (Array.isArray(answer.errors) ? answer.errors : []).flatMap((error): ShortcutError[] =>
    isRecord(error) && isShortcutKey(error.key) && typeof error.message === 'string' ? [{ key: error.key, message: error.message }] : []);
  return { shortcuts, errors };
}
