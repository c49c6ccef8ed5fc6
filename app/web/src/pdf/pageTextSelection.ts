// The page-text selection as the selection bar and the keys need it: where it ends, all of a page's
// text at once, and its text on the clipboard.

import type { SelectedPart } from './copiedText';
import { copiedText } from './copiedText';
import { selectedParts, selectionInLayer } from './selectionText';
import type { ScreenRect } from './selectionBarPlace';
import { layerTexts } from './textLayer';

// The screen rectangle of the last selected part that is not blank, or null without one.
export function selectionEnd(parts: readonly SelectedPart[]): ScreenRect | null {
  const last = parts.findLast((part) => part.text.trim() !== '');
  return last ? { left: last.left, top: last.top, right: last.right, bottom: last.bottom } : null;
}

// The selection when it lies in `layer`, as the text it copies and the rectangle of its end.
export function layerSelection(layer: HTMLElement): { text: string; end: ScreenRect } | null {
  const selection = window.getSelection();
  if (selectionInLayer(selection) !== layer) return null;
  const parts = selectedParts(selection!, layer);
  const end = selectionEnd(parts);
  return end ? { text: copiedText(parts), end } : null;
}

// Selects all text of the shown page while its text can be selected (the select tool is on and no
// text editor open); false when there is none to select.
export function selectAllPageText(root: ParentNode = document): boolean {
  const layer = root.querySelector<HTMLElement>('.pdf-text-layer.active');
  if (!layer) return false;
  const texts = layerTexts(layer).filter((element) => element.isConnected);
  const selection = window.getSelection();
  if (texts.length === 0 || !selection) return false;
  const range = document.createRange();
  range.setStartBefore(texts[0]);
  range.setEndAfter(texts[texts.length - 1]);
  selection.removeAllRanges();
  selection.addRange(range);
  return true;
}

// Through the clipboard interface, else through the document's copy command on a hidden text area,
// after which the selection the user made is put back.
export async function copyPlainText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch {
    // WebKit refuses the clipboard interface outside a user gesture it recognises.
  }
  const selection = window.getSelection();
  const kept = selection ? Array.from({ length: selection.rangeCount }, (_, i) => selection.getRangeAt(i)) : [];
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.append(area);
  area.select();
  try {
    if (!document.execCommand('copy')) throw new Error('the text could not be copied');
  } finally {
    area.remove();
    selection?.removeAllRanges();
    kept.forEach((range) => selection?.addRange(range));
  }
}
