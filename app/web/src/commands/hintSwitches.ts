// Whether the stage shows the active tool's hints: only in advanced mode, and only while the user keeps
// the shortcut hints on ("tavrik.emptyShowShortcuts", a JSON boolean, on unless stored off).

import { isAdvancedMode } from '../documents/advancedMode';
import { readSetting } from '../storage';

const SHOW_SHORTCUTS_KEY = 'tavrik.emptyShowShortcuts';

export function shortcutHintsOn(): boolean {
  return isAdvancedMode() && readSetting(SHOW_SHORTCUTS_KEY) !== 'false';
}
