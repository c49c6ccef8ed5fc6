import { describe, expect, it } from 'vitest';
import { EMPTY_HISTORY } from '../../main/dirty';
import { historyDocIds } from '../../main/dirty';
import type { Annotation } from '../geometry/types';
import { commit, historyOf, undo, EMPTY_STATE } from './history';
import { fromSnapshot, toSnapshot } from './snapshot';

const black = { r: 0, g: 0, b: 0, a: 255 };
const arrow: Annotation = { id: 'a', kind: 'arrow', start: { x: 0, y: 0 }, end: { x: 9, y: 9 }, stroke: { color: black, width: 3 } };

describe('the history kept by the window', () => {
  it('comes back whole, and tells the window which pictures its steps need', () => {
    let h = commit(historyOf(EMPTY_STATE), { list: [arrow], crop: null, image: null });
    h = commit(h, { list: [arrow], crop: null, image: { docId: 7, width: 5, height: 5 } });
    h = commit(h, { list: [], crop: { x: 1, y: 1, width: 2, height: 2 }, image: { docId: 8, width: 5, height: 5 } });
    h = undo(h);
    const kept = toSnapshot(h);
    expect(kept.annotations).toEqual([arrow]);
    expect(kept.editedDocId).toBe(7);
    expect(historyDocIds(kept).sort()).toEqual([7, 8]);
    expect(fromSnapshot(kept)).toEqual(h);
  });

  it('starts afresh from a snapshot it did not write', () => {
    const h = fromSnapshot({ ...EMPTY_HISTORY, annotations: [arrow as never], undo: [{ editedDocId: null }] });
    expect(h).toEqual({ present: { list: [arrow], crop: null, image: null }, past: [], future: [], leftBehind: false });
  });
});
