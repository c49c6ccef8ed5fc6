import { describe, expect, it } from 'vitest';
import { Annotator } from '../annotate/editor/annotator';
import { EMPTY_STATE, historyOf } from '../annotate/editor/history';
import { DEFAULT_STYLE } from '../annotate/editor/style';
import { estimateMeasure } from '../annotate/geometry/types';
import type { Json } from '../backend/records';
import { directEdit } from './directEdit';

const black = { r: 0, g: 0, b: 0, a: 255 };

// An editor showing picture 1 with one arrow, and a core whose edit_image answers as the test says.
function editing(answer: (docId: number) => Promise<unknown>) {
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
  annotator.restore(historyOf({ ...EMPTY_STATE, list: [{ id: 'a', kind: 'arrow', start: { x: 10, y: 20 }, end: { x: 30, y: 20 }, stroke: { color: black, width: 2 } }] }),
    { docId: 1, width: 100, height: 50 });
  const notes: string[][] = [];
  const closed: number[] = [];
  const derived: number[] = [];
  const run = directEdit(
    { editImage: (docId: number) => answer(docId) as Promise<Json>, closeImage: async (docId: number) => void closed.push(docId) },
    annotator,
    { notifications: { notify: (category, text, detail) => notes.push([category, text, detail].filter((x): x is string => x !== undefined)) }, workspace: { registerDerived: (id) => void derived.push(id) } },
  );
  return { annotator, run, notes, closed, derived };
}

describe('edits sent straight to the core', () => {
  it('replace the picture as one step, carrying the annotations through the edit', async () => {
    const w = editing(async () => ({ summary: { docId: 2, width: 50, height: 100 }, notes: [] }));
    expect(await w.run({ op: 'rotate', quarterTurns: 1 })).toBe(true);
    expect(w.annotator.displayDoc).toEqual({ docId: 2, width: 50, height: 100 });
    expect(w.annotator.annotations[0]).toMatchObject({ start: { x: 30, y: 10 }, end: { x: 30, y: 30 } });
    expect([w.annotator.snapshot().past.length, w.derived]).toEqual([1, [2]]);
  });

  it('discard a result that comes back after the picture changed, and close it in the store', async () => {
    let answer!: (value: unknown) => void;
    const w = editing(() => new Promise((done) => (answer = done)));
    const running = w.run({ op: 'flip', axis: 'vertical' });
    w.annotator.restore(historyOf(EMPTY_STATE), { docId: 7, width: 10, height: 10 });
    answer({ summary: { docId: 3, width: 100, height: 50 }, notes: [] });
    expect(await running).toBe(false);
    expect([w.annotator.displayDoc?.docId, w.closed, w.notes]).toEqual([7, [3], [['edit', 'Edit discarded: the image changed']]]);
  });

  it.each([
    ['cancelled', { code: 'cancelled', message: 'cancelled' }, ['edit', 'Edit cancelled']],
    ['refused', { code: 'invalid', message: 'The corners must form a convex quadrilateral' }, ['error', 'Edit failed', 'The corners must form a convex quadrilateral']],
  ])('say so when %s, and leave the picture as it was', async (_, error, note) => {
    const w = editing(() => Promise.reject(error));
    expect(await w.run({ op: 'perspective', quad: [] })).toBe(false);
    expect([w.annotator.displayDoc?.docId, w.annotator.snapshot().past.length, w.notes]).toEqual([1, 0, [note]]);
  });

  it('send one at a time', async () => {
    let answer!: (value: unknown) => void;
    const w = editing(() => new Promise((done) => (answer = done)));
    const first = w.run({ op: 'flip', axis: 'horizontal' });
    expect(await w.run({ op: 'flip', axis: 'vertical' })).toBe(false);
    answer({ summary: { docId: 2, width: 100, height: 50 }, notes: [] });
    expect(await first).toBe(true);
  });
});
