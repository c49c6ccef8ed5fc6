// Tooltips name a button's shortcut only for those who asked to see shortcuts: the document element
// says so with `data-keys` "on". The shortcut is written in the Mac glyphs and shown for the system.

import { useSyncExternalStore } from 'react';
import { shortcutText } from '../commands/shortcutText';
import { t } from '../i18n';

export function shortcutTip(label: string, shortcut: string | null, keysShown: boolean, mac?: boolean): string {
  return keysShown && shortcut ? t('{label} ({shortcut})', { label: t(label), shortcut: shortcutText(shortcut, mac) }) : t(label);
}

const keysShownNow = () => document.documentElement.dataset.keys === 'on';

function watchKeys(changed: () => void): () => void {
  const watcher = new MutationObserver(changed);
  watcher.observe(document.documentElement, { attributes: true, attributeFilter: ['data-keys'] });
  return () => watcher.disconnect();
}

// Whether tooltips show shortcuts now; the calling component re-renders when that changes.
export function useKeysShown(): boolean {
  return useSyncExternalStore(watchKeys, keysShownNow);
}
