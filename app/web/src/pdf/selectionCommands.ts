// "Edit text" and "Add link…" on the page text the user selected.

import type { Rect } from '../annotate/geometry/types';
import { editLineAt, selectionStart, type LineEditing } from './lineEditing';
import { lineBoxes } from './linkEditorState';
import type { PdfDocuments } from './pdfDocuments';
import { selectedParts, selectionInLayer } from './selectionText';

export const shownTextLayer = () => document.querySelector<HTMLElement>('.pdf-text-layer');

export const pageTextSelected = () => selectionStart(shownTextLayer()) !== null;

export function editSelectedLine(editing: LineEditing): void {
  const start = selectionStart(shownTextLayer());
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
  const selection = window.getSelection();
  const layer = selectionInLayer(selection);
  if (!page?.document || picture === null || !selection || !layer) return;
  const boxes = selectedBoxes(layer, selection);
  if (boxes.length > 0) pdfs.linkEditor.open({ picture, boxes, link: null, pageCount: page.document.pages.length });
}
