import { expect, it } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import { withLinesAsDrawn } from './lineBaking';

const paper = { r: 250, g: 245, b: 230, a: 255 };
const ink = { r: 10, g: 10, b: 10, a: 255 };
const box = { x: 9, y: 18, width: 120, height: 26 };
const line = { box, baseline: 40, text: 'Old', family: 'serif', bold: false, weight: 400, italic: false, tracking: 0, paper };
const edit: Annotation = { id: 'e', kind: 'text', position: { x: 10, y: 24 }, content: 'New', color: ink, size: 20, outline: { r: 0, g: 0, b: 0, a: 0 }, line };
const arrow: Annotation = { id: 'a', kind: 'arrow', start: { x: 0, y: 0 }, end: { x: 9, y: 9 }, stroke: { color: ink, width: 3 } };

it('draws a retyped line as paper under plain text, and a cleared one as paper alone', () => {
  expect(withLinesAsDrawn([arrow, edit, { ...edit, id: 'c', content: '  ' }])).toEqual([
    arrow,
    { id: 'e-paper', kind: 'rect', bounds: box, stroke: null, fill: paper, cornerRadius: 0 },
    { id: 'e', kind: 'text', position: { x: 10, y: 24 }, content: 'New', color: ink, size: 20, outline: { r: 0, g: 0, b: 0, a: 0 } },
    { id: 'c-paper', kind: 'rect', bounds: box, stroke: null, fill: paper, cornerRadius: 0 },
  ]);
});
