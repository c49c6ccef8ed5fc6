import { describe, expect, it } from 'vitest';
import type { Annotation } from '../geometry/types';
import { EMPTY_STATE, type DocState } from './history';
import { stepLabel, timelineLabels } from './labels';

const black = { r: 0, g: 0, b: 0, a: 255 };
const arrow: Annotation = { id: 'a', kind: 'arrow', start: { x: 0, y: 0 }, end: { x: 9, y: 9 }, stroke: { color: black, width: 3 } };
const line: Annotation = { ...arrow, id: 'l', head: false };
const box: Annotation = { id: 'r', kind: 'rect', bounds: { x: 0, y: 0, width: 5, height: 5 }, stroke: { color: black, width: 2 } };
const text: Annotation = { id: 't', kind: 'text', position: { x: 1, y: 1 }, content: 'Hi', color: black, size: 12 };
const note: Annotation = { id: 'n', kind: 'highlight', bounds: { x: 0, y: 0, width: 5, height: 5 }, color: black, link: { url: 'https://example.org/' } };
const of = (...list: Annotation[]): DocState => ({ ...EMPTY_STATE, list });

describe('history labels', () => {
  it.each([
    ['an edited picture', EMPTY_STATE, { ...EMPTY_STATE, image: { docId: 2 } }, 'Image edited'],
    ['the original picture back', { ...EMPTY_STATE, image: { docId: 2 } }, EMPTY_STATE, 'Original image'],
    ['a crop', EMPTY_STATE, { ...EMPTY_STATE, crop: { x: 0, y: 0, width: 4, height: 4 } }, 'Cropped'],
    ['a link note added', of(arrow), of(arrow, note), 'Link added'],
    ['a link note removed', of(note), of(), 'Link removed'],
    ['a text over a removed rectangle', of(box), of(text), 'Text replaced'],
    ['one line added', of(arrow), of(arrow, line), 'Added Line'],
    ['two added', of(), of(arrow, box), 'Added 2 items'],
    ['one deleted', of(arrow, box), of(box), 'Deleted Arrow'],
    ['moved', of(box), of({ ...box, bounds: { ...box.bounds, x: 3 } } as Annotation), 'Moved Rectangle'],
    ['recoloured', of(arrow, box), of({ ...arrow, stroke: { color: black, width: 9 } } as Annotation, { ...box, stroke: null } as Annotation), 'Changed 2 items'],
    ['reordered', of(arrow, box), of(box, arrow), 'Reordered'],
    ['added and deleted', of(arrow), of(box), 'Edited'],
  ] as [string, DocState, DocState, string][])('%s', (_, before, after, label) => {
    expect(stepLabel(before, after)).toBe(label);
  });

  it('names the first state "Opened"', () => {
    expect(timelineLabels([EMPTY_STATE, of(text)])).toEqual(['Opened', 'Added Text']);
  });
});
