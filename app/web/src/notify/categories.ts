// The kinds of notification and what each may be set to.

import { tKey } from '../i18n/tKey';

export const CATEGORIES = [
  { id: 'save', label: tKey('Saved and exported'), description: tKey('A file was saved or exported') },
  { id: 'capture', label: tKey('Screenshots'), description: tKey('A screenshot was captured or imported') },
  { id: 'clipboard', label: tKey('Clipboard'), description: tKey('Something was copied or pasted') },
  { id: 'edit', label: tKey('Edits and undo'), description: tKey('An edit was applied, or something can be undone') },
  { id: 'file-change', label: tKey('Changes on disk'), description: tKey('A file changed, moved or was recovered') },
  { id: 'pdf', label: tKey('PDF'), description: tKey('Something about a PDF document') },
  { id: 'share', label: tKey('Sharing'), description: tKey('An image was shared or handed to another app') },
  { id: 'text', label: tKey('Text in images'), description: tKey('Text was recognised or copied from an image') },
  { id: 'app', label: tKey('App and system'), description: tKey('Updates, permissions and other app messages') },
  { id: 'error', label: tKey('Errors'), description: tKey('Something went wrong. Can be muted, never hidden') },
] as const;

export type Category = (typeof CATEGORIES)[number]['id'];
export type Policy = 'show' | 'mute' | 'hide';

export const POLICIES = [
  { id: 'show', label: tKey('Show'), description: tKey('Show these notifications') },
  { id: 'mute', label: tKey('Mute'), description: tKey('Keep these in the notification center without showing them') },
  { id: 'hide', label: tKey('Hide'), description: tKey('Do not show or keep these notifications') },
] as const satisfies readonly { id: Policy; label: string; description: string }[];

export const DEFAULT_POLICY: Policy = 'show';

// Errors can be quietened but never dropped.
export function allowedPolicies(category: Category): Policy[] {
  return category === 'error' ? ['show', 'mute'] : ['show', 'mute', 'hide'];
}

export function categoryOf(id: string): Category {
  return CATEGORIES.some((c) => c.id === id) ? (id as Category) : 'error';
}
