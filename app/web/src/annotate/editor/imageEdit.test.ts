import { describe, expect, it } from 'vitest';
import { estimateMeasure, type Annotation } from '../geometry/types';
import { Annotator } from './annotator';
import { DEFAULT_STYLE } from './style';

const black = { r: 0, g: 0, b: 0, a: 255 };
const arrow: Annotation = { id: 'a', kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 50, y: 30 }, stroke: { color: black, width: 4 } };
const doubled = (p: { x: number; y: number }) => ({ x: 2 * p.x, y: 2 * p.y });
const bent = (p: { x: number; y: number }) => ({ x: p.x + p.x * p.y / 100, y: p.y });

function editor() {
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
  annotator.restore({ present: { list: [arrow], crop: { x: 0, y: 0, width: 40, height: 20 }, image: null }, past: [], future: [], leftBehind: false },
    { docId: 1, width: 100, height: 100 });
  return annotator;
}

describe('edits of the picture', () => {
  it('carry the annotations and an affine crop through the edit as one step', () => {
    const annotator = editor();
    const note: Annotation = { id: 'n', kind: 'text', position: { x: 1, y: 1 }, content: 'up', color: black, size: 10 };
    annotator.applyImageEdit({ docId: 2, width: 200, height: 200 }, doubled, { annotations: [note] });
    expect(annotator.annotations[0]).toMatchObject({ start: { x: 20, y: 20 }, end: { x: 100, y: 60 }, stroke: { width: 8 } });
    expect(annotator.snapshot().present.crop).toEqual({ x: 0, y: 0, width: 80, height: 40 });
    expect(annotator.selectedIds).toEqual(['n']);
    expect(annotator.displayDoc).toEqual({ docId: 2, width: 200, height: 200 });
    expect(annotator.referencedDocIds).toEqual([2]);
    annotator.undoImageEdit(9);
    expect(annotator.displayDoc?.docId).toBe(2);
    annotator.undoImageEdit(2);
    expect(annotator.displayDoc?.docId).toBe(1);
    expect(annotator.annotations).toEqual([arrow]);
    expect(annotator.referencedDocIds).toEqual([2]);
  });

  it('drop a crop the edit does not map affinely', () => {
    const annotator = editor();
    annotator.applyImageEdit({ docId: 3, width: 100, height: 100 }, bent);
    expect(annotator.snapshot().present.crop).toBeNull();
  });
});
