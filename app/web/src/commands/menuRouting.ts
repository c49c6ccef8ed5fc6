// What a click in the native menu bar does: the item's id arrives as a "menu-command" event and is
// run here against the newest registry.

import type { Command } from './registry';

export interface MenuContext {
  commands: readonly Command[];
  // A queued dialog, the palette, the shortcuts sheet, a context menu, an edit tool's mode or a running
  // edit: the menu must not act behind it.
  blocked: boolean;
  textFieldFocused: boolean;
  busy: boolean;
  share: (service: string) => void;
  // The focused field's own undo, redo or clipboard command.
  fieldCommand: (command: FieldCommand) => void;
  // The window's undo or redo, which decides itself what it undoes.
  windowUndo: (redo: boolean) => void;
  openPath: (path: string) => void;
  toast: (reason: string) => void;
}

export type FieldCommand = 'undo' | 'redo' | 'cut' | 'copy' | 'paste';

// The menu items a focused text field takes as its own, so they never reach the picture behind it.
const FIELD_COMMANDS: Readonly<Record<string, FieldCommand>> = {
  'edit.undo': 'undo', 'edit.redo': 'redo', 'edit.cut': 'cut', 'edit.copy': 'copy', 'file.copy': 'copy', 'edit.paste': 'paste',
};

export function routeMenuCommand(id: string, c: MenuContext): void {
  const undo = id === 'edit.undo' || id === 'edit.redo';
  if (c.textFieldFocused && Object.hasOwn(FIELD_COMMANDS, id)) {
    c.fieldCommand(FIELD_COMMANDS[id]);
    return;
  }
  if (c.blocked) return;
  if (id.startsWith('share.') && id !== 'share.@desktop') {
    c.share(id.slice('share.'.length));
    return;
  }
  if (id === 'edit.pasteReplace' && (c.textFieldFocused || c.busy)) return;
  if (undo) {
    c.windowUndo(id === 'edit.redo');
    return;
  }
  if (id.startsWith('recent.')) {
    c.openPath(id.slice('recent.'.length));
    return;
  }
  const command = c.commands.find((x) => x.id === id);
  if (!command) return;
  if (command.disabled !== null) c.toast(command.disabled);
  else command.run();
}

const NOT_TYPED_INTO = new Set(['button', 'checkbox', 'radio', 'range', 'color', 'file', 'image', 'reset', 'submit']);

// A text area, an editable element, or an input that takes typing: where the system's own undo
// belongs to the field.
export function takesTyping(element: Element | null): boolean {
  if (!element) return false;
  if (element instanceof HTMLTextAreaElement) return true;
  if (element instanceof HTMLInputElement) return !NOT_TYPED_INTO.has(element.type);
  return element instanceof HTMLElement && (element.isContentEditable || element.closest(EDITABLE) !== null);
}

const EDITABLE = '[contenteditable=""], [contenteditable="true"], [contenteditable="plaintext-only"]';
