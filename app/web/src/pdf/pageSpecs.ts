// What the core is told to write for each page of an edited PDF: the page's annotations to lay over
// it, its retyped lines, its crop, the edited picture that replaces it, and its links when they change.

import { isLineEdit, isLinkNote, type Annotation, type Color, type Rect, type TextAnnotation } from '../annotate/geometry/types';
import { mergedLinks, writtenLinks, type PdfLinkSpec } from './linkNotes';
import type { PdfLinkBox } from './pageLinks';

export interface PdfLineEdit {
  text: string;
  original: string;
  box: Rect;
  baseline: number;
  x: number;
  size: number;
  color: Color;
  paper: Color;
  bold: boolean;
  italic: boolean;
  tracking: number;
}

export interface PdfPageSpec {
  index: number;
  path: string;
  docId: number | null;
  crop: Rect | null;
  annotations: Annotation[];
  edits: PdfLineEdit[];
  // Absent: the page keeps its own links as they are.
  links?: PdfLinkSpec[];
}

// A page's work as its history holds it.
export interface PageState {
  annotations: readonly Annotation[];
  crop: Rect | null;
  editedDocId: number | null;
}

// A PDF line holds one line of text: the breaks typed in the editor become spaces.
const oneLine = (text: string) => text.replace(/\s*(?:\r\n|\r|\n)\s*/g, ' ');

export function lineEditOf(a: TextAnnotation & { line: NonNullable<TextAnnotation['line']> }): PdfLineEdit {
  const { line } = a;
  return {
    text: oneLine(a.content), original: line.text, box: line.box, baseline: a.position.y + 0.8 * a.size, x: a.position.x,
    size: a.size, color: a.color, paper: line.paper, bold: (line.weight || (line.bold ? 700 : 400)) >= 600, italic: line.italic,
    tracking: line.tracking || 0,
  };
}

export const hasWork = (state: PageState) => state.annotations.length > 0 || state.crop !== null || state.editedDocId !== null;

export async function pageSpec(index: number, path: string, state: PageState, pageLinks: () => Promise<PdfLinkBox[]>): Promise<PdfPageSpec> {
  const list = state.annotations;
  const spec: PdfPageSpec = {
    index, path, docId: state.editedDocId, crop: state.crop,
    annotations: list.filter((a) => !isLineEdit(a) && !isLinkNote(a)),
    edits: list.filter(isLineEdit).filter((a) => a.content !== a.line.text).map(lineEditOf),
  };
  const notes = list.some(isLinkNote);
  // An edited or redacted page is written as a picture and loses its links unless they are written anew.
  if (!notes && state.editedDocId === null && !list.some((a) => a.kind === 'redaction')) return spec;
  let own: PdfLinkBox[];
  try {
    own = await pageLinks();
  } catch {
    console.warn('PDF links could not be read');
    if (!notes) return spec;
    own = [];
  }
  return { ...spec, links: writtenLinks(mergedLinks(own, list), list) };
}
