// "Edit text" and "Add link…" on the page text the user selected.

import type { Annotator } from '../annotate/editor/annotator';
import type { Rect } from '../annotate/geometry/types';
import { openLink, type LinkOpener } from './linkOpening';
import { withoutLink } from './linkNotes';
import { editLineAt, selectionStart, type LineEditing } from './lineEditing';
import { textAt } from './linePick';
import { lineBoxes } from './linkEditorState';
import type { PdfDocuments } from './pdfDocuments';
import { selectedParts, selectionInLayer } from './selectionText';
import { copiedText } from './copiedText';

export const shownTextLayer = () => document.querySelector<HTMLElement>('.pdf-text-layer');

// The last page text selected, kept while the focus moves into a text field (the palette's, say), so
// that a command run from there still finds it; forgotten when the selection collapses elsewhere.
let remembered: Range | null = null;
let following = false;

function followSelection(): void {
  if (following) return;
  following = true;
  document.addEventListener('selectionchange', () => {
    const selection = window.getSelection();
    if (selectionInLayer(selection)) remembered = selection!.getRangeAt(0).cloneRange();
    else if (!document.activeElement?.matches('input, textarea, [contenteditable="true"]')) remembered = null;
  });
}

// The page text selected now, else the text selected before the focus moved into a field.
function pageSelection(): Selection | null {
  followSelection();
  const selection = window.getSelection();
  if (selectionInLayer(selection)) return selection;
  if (!remembered || !remembered.startContainer.isConnected || !selection) return null;
  selection.removeAllRanges();
  selection.addRange(remembered);
  return selectionInLayer(selection) ? selection : null;
}

export const pageTextSelected = () => {
  followSelection();
  return selectionInLayer(window.getSelection()) !== null || (remembered?.startContainer.isConnected ?? false);
};

export function editSelectedLine(editing: LineEditing): void {
  const layer = selectionInLayer(pageSelection());
  const start = selectionStart(layer);
  if (start) void editLineAt(editing, start.element, start.caret, false);
}

// The selected text's line boxes in picture pixels.
function selectedBoxes(layer: HTMLElement, selection: Selection): Rect[] {
  const frame = layer.getBoundingClientRect();
  if (frame.width < 1 || frame.height < 1) return [];
  const sx = (parseFloat(layer.style.width) || layer.offsetWidth) / frame.width;
  const sy = (parseFloat(layer.style.height) || layer.offsetHeight) / frame.height;
  return lineBoxes(selectedParts(selection, layer).map((p) => ({
    x: (p.left - frame.left) * sx, y: (p.top - frame.top) * sy, width: (p.right - p.left) * sx, height: (p.bottom - p.top) * sy,
  })));
}

export function addLinkToSelection(pdfs: PdfDocuments, picture: string | null): void {
  const page = pdfs.pageOf(picture);
  const selection = pageSelection();
  const layer = selectionInLayer(selection);
  if (!page?.document || picture === null || !selection || !layer) return;
  const boxes = selectedBoxes(layer, selection);
  if (boxes.length > 0) pdfs.linkEditor.open({ picture, boxes, link: null, pageCount: page.document.pages.length });
}

// The page text under the pointer when the stage's menu opened: the menu's "Edit text" edits its line.
let menuLine: { element: HTMLElement; caret: number } | null = null;

// What the stage's context menu offers on a PDF page: the link and the line under the pointer, the
// selected text; nothing when `picture` is not a PDF page.
export function pdfStage(pdfs: PdfDocuments, annotator: Pick<Annotator, 'tool'>, picture: string | null, at: { clientX: number; clientY: number }) {
  const layer = shownTextLayer();
  menuLine = pdfs.pageOf(picture) && layer ? textAt(layer, null, at.clientX, at.clientY) : null;
  if (!pdfs.pageOf(picture)) return null;
  const link = pdfs.linkEditor.hovered;
  return { link: link ? { address: link.url ?? null } : null, pageTextSelected: pageTextSelected(), selectMode: annotator.tool === 'select', editableLineUnder: menuLine !== null };
}

export function editMenuLine(editing: LineEditing): void {
  if (menuLine?.element.isConnected) void editLineAt(editing, menuLine.element, menuLine.caret, false);
}

export interface LinkCommands {
  pdfs: PdfDocuments;
  picture: string | null;
  annotator: Pick<Annotator, 'changeLinks'>;
  opener: LinkOpener;
  copy: (text: string) => Promise<unknown>;
}

// The context menu's entries for the link under the pointer and the selected page text.
export function linkRuns({ pdfs, picture, annotator, opener, copy }: LinkCommands): Record<string, () => void> {
  const hovered = () => pdfs.linkEditor.hovered;
  return {
    'pageText.copy': () => {
      const selection = pageSelection();
      const layer = selectionInLayer(selection);
      if (selection && layer) copy(copiedText(selectedParts(selection, layer))).catch(opener.reportError);
    },
    'link.open': () => { const link = hovered(); if (link) openLink(link, opener); },
    'link.copyAddress': () => { const url = hovered()?.url; if (url) copy(url).catch(opener.reportError); },
    'link.edit': () => {
      const link = hovered();
      const page = pdfs.pageOf(picture);
      if (link && page?.document && picture !== null) {
        pdfs.linkEditor.open({ picture, boxes: [{ x: link.x, y: link.y, width: link.w, height: link.h }], link, pageCount: page.document.pages.length });
      }
    },
    'link.remove': () => { const link = hovered(); if (link) annotator.changeLinks((list) => withoutLink(list, link)); },
  };
}
