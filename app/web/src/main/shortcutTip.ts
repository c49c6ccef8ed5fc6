// Tooltips name a button's shortcut only for those who asked to see shortcuts, which needs advanced mode.
// The shortcut is written in the Mac glyphs and shown for the system.

import { useSyncExternalStore } from 'react';
import { shortcutText } from '../commands/shortcutText';
import { advancedMode, shortcutHintsShown, showShortcuts } from '../documents/advancedMode';
import { t } from '../i18n';

export function shortcutTip(label: string, shortcut: string | null, keysShown: boolean, mac?: boolean): string {
  return keysShown && shortcut ? t('{label} ({shortcut})', { label: t(label), shortcut: shortcutText(shortcut, mac) }) : t(label);
}

function watchHints(changed: () => void): () => void {
  const stopAdvanced = advancedMode.subscribe(changed);
  const stopShortcuts = showShortcuts.subscribe(changed);
  return () => {
    stopAdvanced();
    stopShortcuts();
  };
}

// Whether shortcut hints show now; the calling component re-renders when either switch changes.
export function useKeysShown(): boolean {
  return useSyncExternalStore(watchHints, shortcutHintsShown);
}
