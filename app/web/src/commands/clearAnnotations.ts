// Clearing every annotation is one undoable step; the toast says how to take it back.

import { t } from '../i18n';
import { ON_MAC, undoKeys } from './shortcutText';
import { tKey } from '../i18n/tKey';

export type Notify = (category: 'edit', text: string, detail: string) => void;

export function clearAnnotations(clear: () => void, notify: Notify, mac = ON_MAC): void {
  clear();
  notify('edit', tKey('Annotations cleared'), t('Press {keys} to bring them back.', { keys: undoKeys(mac) }));
}
