// The kinds of notification and what each may be set to.

export const CATEGORIES = [
  { id: 'save', label: 'Saved and exported', description: 'A file was saved or exported' },
  { id: 'capture', label: 'Screenshots', description: 'A screenshot was captured or imported' },
  { id: 'clipboard', label: 'Clipboard', description: 'Something was copied or pasted' },
  { id: 'edit', label: 'Edits and undo', description: 'An edit was applied, or something can be undone' },
  { id: 'file-change', label: 'Changes on disk', description: 'A file changed, moved or was recovered' },
  { id: 'pdf', label: 'PDF', description: 'Something about a PDF document' },
  { id: 'share', label: 'Sharing', description: 'An image was shared or handed to another app' },
  { id: 'text', label: 'Text in images', description: 'Text was recognised or copied from an image' },
  { id: 'app', label: 'App and system', description: 'Updates, permissions and other app messages' },
  { id: 'error', label: 'Errors', description: 'Something went wrong. Can be muted, never hidden' },
] as const;

export type Category = (typeof CATEGORIES)[number]['id'];
export type Policy = 'show' | 'mute' | 'hide';

export const POLICIES = [
  { id: 'show', label: 'Show', description: 'Show these notifications' },
  { id: 'mute', label: 'Mute', description: 'Keep these in the notification center without showing them' },
  { id: 'hide', label: 'Hide', description: 'Do not show or keep these notifications' },
] as const satisfies readonly { id: Policy; label: string; description: string }[];

export const DEFAULT_POLICY: Policy = 'show';

// Errors can be quietened but never dropped.
export function allowedPolicies(category: Category): Policy[] {
  return category === 'error' ? ['show', 'mute'] : ['show', 'mute', 'hide'];
}

export function categoryOf(id: string): Category {
  return CATEGORIES.some((c) => c.id === id) ? (id as Category) : 'error';
}
