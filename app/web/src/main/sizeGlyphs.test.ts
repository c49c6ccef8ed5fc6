import { describe, expect, it } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import { SIZE_KEYS, SIZE_NAMES } from '../annotate/editor/style';
import { sizeContext, sizeGlyph, type GlyphKind, type ToolChoice } from './sizeGlyphs';

const ink = { r: 0, g: 0, b: 0, a: 255 };
const at = { x: 1, y: 2 };
const box = { x: 0, y: 0, width: 10, height: 10 };
const stroke = { color: ink, width: 4 };
const armed: ToolChoice = { tool: 'arrow', shape: 'roundRect', pen: 'pen' };

describe('what the size chooser sizes', () => {
  const byAnnotation: [string, Annotation, [string, GlyphKind] | null][] = [
    ['arrow', { id: 'a', kind: 'arrow', start: at, end: box, stroke }, ['Line width', 'arrow']],
    ['arrow with head', { id: 'a', kind: 'arrow', start: at, end: at, stroke, head: true }, ['Line width', 'arrow']],
    ['arrow without head', { id: 'a', kind: 'arrow', start: at, end: at, stroke, head: false }, ['Line width', 'line']],
    ['pen', { id: 'a', kind: 'pen', points: [at, at], stroke }, ['Stroke width', 'stroke']],
    ['highlighter pen', { id: 'a', kind: 'pen', points: [at, at], stroke, highlighter: true }, ['Stroke width', 'highlighter']],
    ['rectangle', { id: 'a', kind: 'rect', bounds: box }, ['Border width', 'border']],
    ['ellipse', { id: 'a', kind: 'ellipse', bounds: box }, ['Border width', 'border']],
    ['text', { id: 'a', kind: 'text', position: at, content: 'x', color: ink, size: 12 }, ['Text size', 'text']],
    ['marker', { id: 'a', kind: 'marker', position: at, number: 1, color: ink, radius: 5 }, ['Marker size', 'disc']],
    ['stamp', { id: 'a', kind: 'stamp', position: at, symbol: 'check', color: ink, radius: 5 }, ['Marker size', 'disc']],
    ['emoji', { id: 'a', kind: 'emoji', center: at, size: 20, glyph: '😀' }, ['Emoji size', 'disc']],
    ['highlight', { id: 'a', kind: 'highlight', bounds: box, color: ink }, null],
    ['redaction', { id: 'a', kind: 'redaction', bounds: box }, null],
    ['image', { id: 'a', kind: 'image', bounds: box, src: 'data:' }, null],
  ];
  it.each(byAnnotation)('a selected %s, whatever the tool', (_, selected, expected) => {
    // The tool would say otherwise, so a context taken from the tool shows here.
    for (const tool of [armed, { ...armed, tool: 'select' } as const]) {
      expect(sizeContext(selected, tool)).toEqual(expected && { label: expected[0], glyph: expected[1] });
    }
  });

  const byTool: [string, ToolChoice, [string, GlyphKind] | null][] = [
    ['arrow', armed, ['Line width', 'arrow']],
    ['text', { ...armed, tool: 'text' }, ['Text size', 'text']],
    ['marker', { ...armed, tool: 'marker' }, ['Marker size', 'disc']],
    ['stamp', { ...armed, tool: 'stamp' }, ['Marker size', 'disc']],
    ['pen', { ...armed, tool: 'pen' }, ['Stroke width', 'stroke']],
    ['highlighter', { ...armed, tool: 'pen', pen: 'highlighter' }, ['Stroke width', 'highlighter']],
    ['line shape', { ...armed, tool: 'shape', shape: 'line' }, ['Line width', 'line']],
    ['rounded rectangle shape', { ...armed, tool: 'shape', shape: 'roundRect' }, ['Border width', 'border']],
    ['rectangle shape', { ...armed, tool: 'shape', shape: 'rect' }, ['Border width', 'border']],
    ['ellipse shape', { ...armed, tool: 'shape', shape: 'ellipse' }, ['Border width', 'border']],
    ['highlight box shape', { ...armed, tool: 'shape', shape: 'highlightBox' }, null],
    ['select', { ...armed, tool: 'select' }, null],
    ['crop', { ...armed, tool: 'crop' }, null],
    ['redact', { ...armed, tool: 'redact' }, null],
  ];
  it.each(byTool)('no selection, the %s tool', (_, tool, expected) => {
    expect(sizeContext(null, tool)).toEqual(expected && { label: expected[0], glyph: expected[1] });
  });
});

describe('size glyphs', () => {
  it('names the five sizes from the smallest up', () => {
    expect(SIZE_KEYS.map((k) => [k, SIZE_NAMES[k]])).toEqual([
      ['s', 'Small'], ['m', 'Medium'], ['l', 'Large'], ['xl', 'Extra large'], ['xxl', 'Huge'],
    ]);
  });

  const measure = (kind: GlyphKind) => SIZE_KEYS.map((size) => {
    const g = sizeGlyph(kind, size);
    if ('width' in g) return g.width;
    return g.kind === 'text' ? g.scale : g.radius;
  });
  it.each([
    ['arrow', [1.1, 1.9, 2.8, 3.9, 5.2]],
    ['line', [1.1, 1.9, 2.8, 3.9, 5.2]],
    ['stroke', [0.9, 1.6, 2.6, 3.7, 5]],
    ['border', [1, 1.8, 2.6, 3.6, 4.8]],
    ['highlighter', [2, 3.4, 5, 6.8, 8.8]],
    ['text', [0.42, 0.56, 0.7, 0.85, 1]],
    ['disc', [2.4, 3.9, 5.6, 7.7, 10]],
  ] as [GlyphKind, number[]][])('%s glyph by size', (kind, expected) => {
    expect(measure(kind)).toEqual(expected);
  });

  it('gives the arrow barbs at its tip and the line none', () => {
    const arrow = sizeGlyph('arrow', 'l');
    const line = sizeGlyph('line', 'l');
    if (arrow.kind !== 'line' || line.kind !== 'line') throw new Error('not a line glyph');
    expect(line.barbs).toBeNull();
    expect(arrow.barbs).toHaveLength(2);
    for (const barb of arrow.barbs ?? []) {
      // Both barbs hang back from the tip, towards the tail.
      expect(Math.hypot(barb.x - arrow.to.x, barb.y - arrow.to.y)).toBeCloseTo(5, 9);
      expect(barb.x).toBeLessThan(arrow.to.x);
      expect(barb.y).toBeGreaterThan(arrow.to.y);
    }
  });

  it('draws the highlighter band at half opacity', () => {
    expect(sizeGlyph('highlighter', 'xxl')).toEqual({ kind: 'highlighter', width: 8.8, opacity: 0.5 });
  });

  it.each([['s', 1], ['xxl', 4.8]] as const)('insets the %s border by half its stroke, corners rounded by 3.5', (size, width) => {
    expect(sizeGlyph('border', size)).toEqual({
      kind: 'border', width, radius: 3.5, rect: { x: width / 2, y: width / 2, width: 24 - width, height: 24 - width },
    });
  });
});
