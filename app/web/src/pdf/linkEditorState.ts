// The link editor of a window: open over the boxes of selected text (a new link) or over a link of
// the page (changing or removing it), and closed again when the page, the document or the tool changes.

import type { Rect } from '../annotate/geometry/types';
import type { PdfLinkBox } from './pageLinks';

export interface LinkEditorRequest {
  // The picture the editor belongs to.
  picture: string;
  // In picture pixels; the dialog is anchored to the last.
  boxes: Rect[];
  // The link being changed, or null for a new one.
  link: PdfLinkBox | null;
  // The pages a link may lead to.
  pageCount: number;
}

// The rectangles of selected text merged into one box per line: two rectangles are on one line when
// they overlap vertically by more than half the smaller height.
export function lineBoxes(rects: readonly Rect[]): Rect[] {
  const boxes: Rect[] = [];
  for (const r of rects) {
    if (!(r.width > 0) || !(r.height > 0)) continue;
    const same = boxes.findIndex((b) => Math.min(b.y + b.height, r.y + r.height) - Math.max(b.y, r.y) > 0.5 * Math.min(b.height, r.height));
    if (same < 0) {
      boxes.push({ ...r });
      continue;
    }
    const b = boxes[same];
    const x = Math.min(b.x, r.x);
    const y = Math.min(b.y, r.y);
    boxes[same] = { x, y, width: Math.max(b.x + b.width, r.x + r.width) - x, height: Math.max(b.y + b.height, r.y + r.height) - y };
  }
  return boxes;
}

export class LinkEditorState {
  current: LinkEditorRequest | null = null;
  // The link under the pointer, which the stage's context menu acts on.
  hovered: PdfLinkBox | null = null;
  private readonly listeners = new Set<() => void>();

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  open(request: LinkEditorRequest): void {
    this.current = request;
    this.listeners.forEach((l) => l());
  }

  close(): void {
    if (this.current === null) return;
    this.current = null;
    this.listeners.forEach((l) => l());
  }
}
