import { describe, expect, it } from 'vitest';
import type { Annotation } from '../geometry/types';
import { optionControls, type OptionScene } from './optionBar';

const red = { r: 232, g: 48, b: 48, a: 255 };
const box = { x: 0, y: 0, width: 10, height: 10 };
const A: Record<string, Annotation> = {
  arrow: { id: 'a', kind: 'arrow', start: { x: 0, y: 0 }, end: { x: 5, y: 5 }, stroke: { color: red, width: 2 } } as unknown as Annotation,
  rect: { id: 'r', kind: 'rect', bounds: box, stroke: { color: red, width: 2 } } as unknown as Annotation,
  text: { id: 't', kind: 'text', position: { x: 0, y: 0 }, content: 'x', color: red, size: 10 } as unknown as Annotation,
  marker: { id: 'm', kind: 'marker', center: { x: 0, y: 0 }, number: 1, color: red, radius: 5 } as unknown as Annotation,
  stamp: { id: 's', kind: 'stamp', center: { x: 0, y: 0 }, color: red, symbol: 'check', radius: 5 } as unknown as Annotation,
  emoji: { id: 'e', kind: 'emoji', center: { x: 0, y: 0 }, glyph: '1f600', size: 20 } as unknown as Annotation,
  image: { id: 'i', kind: 'image', bounds: box } as unknown as Annotation,
  pixelate: { id: 'p', kind: 'redaction', bounds: box, method: 'pixelate' } as unknown as Annotation,
  solid: { id: 'q', kind: 'redaction', bounds: box, method: 'solid' } as unknown as Annotation,
  link: { id: 'l', kind: 'highlight', bounds: box, color: red, link: { url: 'https://example.org' } } as unknown as Annotation,
};

const scene = (over: Partial<OptionScene>): OptionScene => ({ full: true, tool: 'select', cropDraft: false, selection: [], stampArmed: false, ...over });

describe('option bar', () => {
  it.each([
    ['crop draft', { tool: 'crop', cropDraft: true, selection: [A.arrow] }, ['crop']],
    ['select tool', {}, ['hideAnnotations', 'clearAnnotations']],
    ['armed stamp', { tool: 'stamp', stampArmed: true }, ['stampItem', 'stampChoices', 'size', 'border']],
    ['marker tool', { tool: 'marker' }, ['nextStep', 'colour', 'size', 'border']],
    ['shape tool', { tool: 'shape' }, ['colour', 'shape', 'size', 'border']],
    ['text tool', { tool: 'text' }, ['colour', 'size', 'border', 'background']],
    ['redact tool', { tool: 'redact' }, ['size']],
    ['one stamp', { selection: [A.stamp] }, ['stampLabel', 'stampChoices', 'size', 'border', 'delete']],
    ['one marker', { selection: [A.marker] }, ['stepNumber', 'colour', 'size', 'border', 'delete']],
    ['one image', { selection: [A.image] }, ['opacity', 'size', 'delete']],
    ['one text', { selection: [A.text] }, ['colour', 'background', 'size', 'border', 'delete']],
    ['a rectangle and an arrow', { selection: [A.rect, A.arrow] }, ['colour', 'shape', 'fill', 'size', 'border', 'delete']],
    ['emoji only', { selection: [A.emoji, A.emoji] }, ['size', 'border', 'delete']],
    ['a pixelating redaction', { selection: [A.pixelate] }, ['size', 'effect', 'redactShape', 'delete']],
    ['a solid redaction', { selection: [A.solid] }, ['size', 'delete']],
    ['a link note', { selection: [A.link] }, ['colour', 'size', 'delete']],
  ] as const)('%s: %j', (_name, over, controls) => {
    expect(optionControls(scene(over as Partial<OptionScene>))).toEqual(controls);
  });

  it.each([
    ['an arrow selected', { selection: [A.arrow] }, null],
    ['one text selected', { selection: [A.text] }, ['background']],
    ['the arrow tool', { tool: 'arrow' }, null],
    ['the marker tool', { tool: 'marker' }, ['nextStep']],
    ['the shape tool', { tool: 'shape' }, ['shape']],
    ['the select tool', {}, ['hideAnnotations', 'clearAnnotations']],
  ] as const)('reduced, with %s: %j', (_name, over, controls) => {
    expect(optionControls(scene({ ...(over as Partial<OptionScene>), full: false }))).toEqual(controls);
  });
});
