import { describe, expect, it } from 'vitest';
import type { Annotation, Color } from '../geometry/types';
import { restyle, styleOf } from './restyle';
import { DEFAULT_STYLE, STAMPS, type ToolStyle } from './style';

const red: Color = { r: 232, g: 48, b: 48, a: 255 };
const blue: Color = { r: 10, g: 132, b: 255, a: 255 };
const green = STAMPS[0].color;
const black: Color = { r: 0, g: 0, b: 0, a: 255 };
const bounds = { x: 10, y: 20, width: 100, height: 50 };
const unit = 2;

const stamp = (label: string | null): Annotation =>
  ({ id: 's', kind: 'stamp', position: { x: 5, y: 5 }, symbol: 'check', color: green, radius: 24, label });

const apply = (a: Annotation, patch: Partial<ToolStyle>) => restyle(a, patch, { ...DEFAULT_STYLE, ...patch }, unit);

describe('restyling', () => {
  it.each([
    ['an "Approved" stamp made red becomes "Rejected" with its cross', stamp('Approved'), { color: red },
      { ...stamp('Approved'), color: red, symbol: 'cross', label: 'Rejected' }],
    ['a stamp with a label of its own keeps it', stamp('Ship it'), { color: red }, { ...stamp('Ship it'), color: red, symbol: 'cross' }],
    ['a stamp in a colour no stamp has keeps its symbol', stamp('Approved'), { color: black }, { ...stamp('Approved'), color: black }],
    ['a highlighter keeps its see-through colour',
      { id: 'p', kind: 'pen', points: [{ x: 0, y: 0 }, { x: 1, y: 1 }], stroke: { color: { ...red, a: 115 }, width: 9 }, highlighter: true },
      { color: blue },
      { id: 'p', kind: 'pen', points: [{ x: 0, y: 0 }, { x: 1, y: 1 }], stroke: { color: { ...blue, a: 115 }, width: 9 }, highlighter: true }],
    ['a filled rectangle takes the colour as stroke and fill', { id: 'r', kind: 'rect', bounds, stroke: { color: red, width: 2 }, fill: red },
      { color: blue }, { id: 'r', kind: 'rect', bounds, stroke: { color: blue, width: 2 }, fill: blue }],
    ['a redaction ignores colour and outline', { id: 'x', kind: 'redaction', bounds }, { color: blue, outline: black },
      { id: 'x', kind: 'redaction', bounds }],
    ['a line takes the line width of the size', { id: 'l', kind: 'arrow', start: { x: 0, y: 0 }, end: { x: 9, y: 0 }, head: false, stroke: { color: red, width: 1 } },
      { size: 'm' }, { id: 'l', kind: 'arrow', start: { x: 0, y: 0 }, end: { x: 9, y: 0 }, head: false, stroke: { color: red, width: 3.2 } }],
    ['a marker takes the radius of the size', { id: 'm', kind: 'marker', position: { x: 0, y: 0 }, number: 1, color: red, radius: 3 },
      { size: 's' }, { id: 'm', kind: 'marker', position: { x: 0, y: 0 }, number: 1, color: red, radius: 10 }],
    ['a turned highlight becomes an ellipse stroked in its colour',
      { id: 'h', kind: 'highlight', bounds, color: { ...blue, a: 115 }, rotation: 30 }, { shape: 'ellipse' },
      { id: 'h', kind: 'ellipse', bounds, stroke: { color: blue, width: 4.8 }, fill: null, rotation: 30 }],
    ['a rectangle becomes a highlight of its stroke colour', { id: 'r', kind: 'rect', bounds, stroke: { color: red, width: 2 } },
      { shape: 'highlightBox' }, { id: 'r', kind: 'highlight', bounds, color: { ...red, a: 115 } }],
    ['an unfilled ellipse filled takes its stroke colour', { id: 'e', kind: 'ellipse', bounds, stroke: { color: red, width: 2 }, fill: null },
      { shapeFill: true }, { id: 'e', kind: 'ellipse', bounds, stroke: { color: red, width: 2 }, fill: red }],
  ] as [string, Annotation, Partial<ToolStyle>, Annotation][])('%s', (_, before, patch, expected) => {
    expect(apply(before, patch)).toEqual(expected);
  });

  it('leaves a link note a highlight', () => {
    const note: Annotation = { id: 'n', kind: 'highlight', bounds, color: blue, link: { url: 'https://example.org/' } };
    expect(apply(note, { shape: 'rect' })).toBe(note);
  });

  it('reads back the style that drew an annotation', () => {
    const drawn = { id: 'e', kind: 'ellipse', bounds, stroke: { color: blue, width: 2 * 3.4 }, fill: blue, outline: black } as Annotation;
    expect(styleOf(drawn, DEFAULT_STYLE, unit)).toEqual({ ...DEFAULT_STYLE, shape: 'ellipse', shapeFill: true, color: blue, size: 'xl', outline: black });
  });
});
