// Retyped PDF lines as ordinary annotations, for whatever draws them without knowing PDF lines (a page
// written as a picture): the old text's area as a rectangle of paper, and the new text over it.

import { isLineEdit, type Annotation } from '../annotate/geometry/types';

const CLEAR = { r: 0, g: 0, b: 0, a: 0 };

export function withLinesAsDrawn(list: readonly Annotation[]): Annotation[] {
  return list.flatMap((a): Annotation[] => {
    if (!isLineEdit(a)) return [a];
    const { line, ...text } = a;
    const paper: Annotation = { id: `${a.id}-paper`, kind: 'rect', bounds: line.box, stroke: null, fill: { ...line.paper, a: 255 }, cornerRadius: 0 };
    return a.content.trim() === '' ? [paper] : [paper, { ...text, color: { ...a.color, a: 255 }, outline: CLEAR }];
  });
}
