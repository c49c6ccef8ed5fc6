// The user's links on a PDF page are link notes: invisible highlights that add a link, override one
// of the page's own (`replaces` its id) or take it away (`removed`). What the page shows and what the
// written PDF holds is the page's links with the notes applied.

import { isLinkNote, newAnnotationId, type Annotation, type HighlightAnnotation, type LinkTarget, type Rect } from '../annotate/geometry/types';
import { checkedAddress, type LinkInput } from './linkInput';
import type { PdfLinkBox } from './pageLinks';

export interface PdfLinkSpec {
  box: Rect;
  url?: string;
  page?: number;
}

const CLEAR = { r: 0, g: 0, b: 0, a: 0 };

const boxOf = (link: PdfLinkBox): Rect => ({ x: link.x, y: link.y, width: link.w, height: link.h });

export function mergedLinks(pageLinks: readonly PdfLinkBox[], annotations: readonly Annotation[]): PdfLinkBox[] {
  const notes = annotations.filter(isLinkNote);
  const replaced = new Set(notes.map((n) => n.link.replaces).filter((id) => id !== undefined));
  const merged = pageLinks.filter((link) => link.id === undefined || !replaced.has(link.id));
  for (const note of notes) {
    const { url, page, replaces, removed } = note.link;
    if (removed === true || (url === undefined && page === undefined)) continue;
    const { x, y, width: w, height: h } = note.bounds;
    merged.push({ x, y, w, h, note: note.id, ...(url !== undefined ? { url } : { page }), ...(replaces !== undefined ? { id: replaces } : {}) });
  }
  return merged;
}

// Touching at an edge is not overlapping.
const overlaps = (a: Rect, b: Rect) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

// The links a written page holds: none under a redaction, none to an address that may not be opened.
export function writtenLinks(merged: readonly PdfLinkBox[], annotations: readonly Annotation[]): PdfLinkSpec[] {
  const redacted = annotations.flatMap((a) => (a.kind === 'redaction' ? [a.bounds] : []));
  const specs: PdfLinkSpec[] = [];
  for (const link of merged) {
    const box = boxOf(link);
    if (redacted.some((r) => overlaps(r, box))) continue;
    if (link.url !== undefined) {
      const url = checkedAddress(link.url);
      if (url !== null) specs.push({ box, url });
    } else if (link.page !== undefined) specs.push({ box, page: link.page });
  }
  return specs;
}

const note = (bounds: Rect, link: LinkTarget): HighlightAnnotation => ({ id: newAnnotationId(), kind: 'highlight', bounds, color: CLEAR, link });

// A new link over the selected text: one note per line box.
export const withNewLink = (list: readonly Annotation[], boxes: readonly Rect[], target: LinkInput): Annotation[] =>
  [...list, ...boxes.map((box) => note(box, { ...target }))];

export function withChangedLink(list: readonly Annotation[], link: PdfLinkBox, target: LinkInput): Annotation[] {
  if (link.note === undefined) return [...list, note(boxOf(link), { ...target, ...(link.id !== undefined ? { replaces: link.id } : {}) })];
  return list.map((a) => (a.id === link.note && isLinkNote(a)
    ? { ...a, link: { ...target, ...(a.link.replaces !== undefined ? { replaces: a.link.replaces } : {}) } }
    : a));
}

export function withoutLink(list: readonly Annotation[], link: PdfLinkBox): Annotation[] {
  if (link.note === undefined) return link.id === undefined ? [...list] : [...list, note(boxOf(link), { replaces: link.id, removed: true })];
  return list.flatMap((a) => {
    if (a.id !== link.note || !isLinkNote(a)) return [a];
    return a.link.replaces === undefined ? [] : [{ ...a, link: { replaces: a.link.replaces, removed: true } }];
  });
}
