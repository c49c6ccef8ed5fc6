// The editor's own keys on the picture: tool keys, undo and redo, deleting, nudging and Escape. Keys
// typed into fields, menus and dialogs are theirs.

import type { Annotator } from './annotator';
import type { PointerTool } from './pointer';

export interface ClipboardKeys {
  copy(): void;
  cut(): void;
  paste(): void;
}
import { TOOLS } from './style';

const NUDGE = 1;
const NUDGE_SHIFTED = 10;

const ARROWS: Record<string, [number, number]> = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

function belongsElsewhere(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName)) return true;
  return !!target.closest('[role="menu"], [role="dialog"], [role="alertdialog"], [role="listbox"]');
}

// True when the key was the editor's (the caller then stops its default action).
export function handleEditorKey(e: KeyboardEvent, editor: Annotator, pointer: PointerTool, clipboard: ClipboardKeys, hasPicture: boolean): boolean {
  if (!hasPicture || belongsElsewhere(e.target)) return false;
  const key = e.key.length === 1 ? e.key.toUpperCase() : e.key;
  if (e.ctrlKey || e.metaKey) {
    if (e.altKey) return false;
    if (key === 'Z') {
      if (e.shiftKey) editor.redo();
      else editor.undo();
      return true;
    }
    const action = e.shiftKey ? undefined : ({ C: clipboard.copy, X: clipboard.cut, V: clipboard.paste } as Record<string, (() => void) | undefined>)[key];
    if (!action) return false;
    action();
    return true;
  }
  if (e.altKey) return false;
  const arrow = ARROWS[key];
  if (arrow && editor.selectedIds.length) {
    const step = (e.shiftKey ? NUDGE_SHIFTED : NUDGE) / editor.viewScale;
    editor.nudge(arrow[0] * step, arrow[1] * step);
    return true;
  }
  if ((key === 'Delete' || key === 'Backspace') && editor.selectedIds.length) {
    editor.deleteSelected();
    return true;
  }
  if (key === 'Escape') return escape(editor, pointer);
  const tool = e.shiftKey ? undefined : TOOLS.find((entry) => entry.key === key);
  if (!tool) return false;
  editor.setTool(tool.id);
  return true;
}

// The first that applies: the running drag, the text editor, the selection, the tool.
function escape(editor: Annotator, pointer: PointerTool): boolean {
  if (pointer.cancel()) return true;
  if (editor.editor) {
    editor.cancelText(editor.editor.key);
    return true;
  }
  if (editor.tool !== 'select') {
    editor.setTool('select');
    return true;
  }
  if (!editor.selectedIds.length) return false;
  editor.select([]);
  return true;
}
