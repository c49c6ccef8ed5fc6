// What the settings sheet shows when it opens: the preferences the core keeps, each validated as it is
// read (a failed read or a value of the wrong kind leaves the default), and the mouse wheel mode the
// page keeps.

import type { Backend } from '../backend/client';
import type { Json } from '../backend/records';
import { DEFAULT_PREFERENCES, readExportPreferences } from '../documents/formats';
import type { ExportPreferences } from '../documents/exportSheet';
import { readShortcutAnswer, type ShortcutAnswer } from './shortcutRecorder';

export type SettingsCalls = Pick<Backend, 'prefGet' | 'prefSet' | 'captureShortcuts' | 'setCaptureShortcuts' | 'updateSupported'>;

export interface SheetPreferences {
  hideWindow: boolean;
  exports: ExportPreferences;
  // Null while unknown and when this build cannot update itself: the section stays hidden.
  autoUpdate: boolean | null;
}

export const DEFAULT_SHEET_PREFERENCES: SheetPreferences = { hideWindow: true, exports: DEFAULT_PREFERENCES, autoUpdate: null };

const failedAsNull = (read: Promise<Json>): Promise<Json> => read.catch(() => null);

async function readAutoUpdate(calls: SettingsCalls): Promise<boolean | null> {
  const supported = await calls.updateSupported().catch(() => false);
  if (supported !== true) return null;
  // Only an explicit false turns the check off: the preference was added after the first releases.
  return (await failedAsNull(calls.prefGet('updates.auto'))) !== false;
}

// Everything is asked at once; the shortcuts are null when the core could not answer.
export async function loadSheet(calls: SettingsCalls): Promise<{ preferences: SheetPreferences; shortcuts: ShortcutAnswer | null }> {
  const [shortcuts, hideWindow, exports, autoUpdate] = await Promise.all([
    calls.captureShortcuts().then(readShortcutAnswer, () => null),
    failedAsNull(calls.prefGet('capture.hideWindow')),
    readExportPreferences(calls.prefGet),
    readAutoUpdate(calls),
  ]);
  return {
    preferences: { hideWindow: typeof hideWindow === 'boolean' ? hideWindow : DEFAULT_SHEET_PREFERENCES.hideWindow, exports, autoUpdate },
    shortcuts,
  };
}
