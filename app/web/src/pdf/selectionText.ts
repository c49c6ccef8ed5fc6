// The parts of a text layer's elements a selection covers, in document order, each with its screen
// rectangle: what the copied text is rebuilt from.

import type { SelectedPart } from './copiedText';
import { layerTexts } from './textLayer';

export function selectionInLayer(selection: Selection | null): HTMLElement | null {
  if (!selection || selection.isCollapsed || selection.rangeCount === 0) return null;
  const node = selection.getRangeAt(0).commonAncestorContainer;
  const element = node instanceof Element ? node : node.parentElement;
  return element?.closest<HTMLElement>('.pdf-text-layer') ?? null;
}

export function selectedParts(selection: Selection, layer: HTMLElement): SelectedPart[] {
  const parts: SelectedPart[] = [];
  const ranges = Array.from({ length: selection.rangeCount }, (_, i) => selection.getRangeAt(i));
  for (const element of layerTexts(layer)) {
    const text = element.firstChild;
    if (!text || text.nodeType !== Node.TEXT_NODE) continue;
    for (const range of ranges) {
      if (!range.intersectsNode(text)) continue;
      const length = text.textContent?.length ?? 0;
      const start = range.startContainer === text ? range.startOffset : 0;
      const end = range.endContainer === text ? range.endOffset : length;
      if (end <= start) continue;
      const piece = document.createRange();
      piece.setStart(text, start);
      piece.setEnd(text, end);
      const box = piece.getBoundingClientRect();
      parts.push({ text: (text.textContent ?? '').slice(start, end), left: box.left, right: box.right, top: box.top, bottom: box.bottom });
    }
  }
  return parts;
}
