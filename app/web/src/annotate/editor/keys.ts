// The editor's own keys on the picture: nudging the selection and Escape's chain. The window's key map
// runs the tools, undo, the clipboard and deleting as commands. Keys typed into fields, menus and
// dialogs are theirs.

import type { Annotator } from './annotator';
import type { PointerTool } from './pointer';

const NUDGE = 1;
const NUDGE_SHIFTED = 10;

const ARROWS: Record<string, [number, number]> = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

function belongsElsewhere(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName)) return true;
  return !!target.closest('[role="menu"], [role="dialog"], [role="alertdialog"], [role="listbox"], [role="spinbutton"], [role="slider"], [role="toolbar"]');
}

// True when the key was the editor's (the caller then stops its default action).
export function handleEditorKey(e: KeyboardEvent, editor: Annotator, pointer: PointerTool, hasPicture: boolean): boolean {
  // A control that already took the key (a stepper, the tool palette) keeps it.
  if (e.defaultPrevented) return false;
  if (!hasPicture || belongsElsewhere(e.target) || e.ctrlKey || e.metaKey || e.altKey) return false;
  const key = e.key;
  const arrow = ARROWS[key];
  if (arrow && editor.selectedIds.length) {
    const step = (e.shiftKey ? NUDGE_SHIFTED : NUDGE) / editor.viewScale;
    editor.nudge(arrow[0] * step, arrow[1] * step);
    return true;
  }
  return key === 'Escape' && escape(editor, pointer);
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
