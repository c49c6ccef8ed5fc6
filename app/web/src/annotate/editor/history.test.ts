import { describe, expect, it } from 'vitest';
import { commit, goToStep, guardedDrop, historyOf, HISTORY_LIMIT, redo, timeline, undo, EMPTY_STATE, type History } from './history';
import type { Annotation } from '../geometry/types';

const marker = (n: number): Annotation =>
  ({ id: `m${n}`, kind: 'marker', position: { x: n, y: n }, number: n, color: { r: 0, g: 0, b: 0, a: 255 }, radius: 5 });
const state = (n: number) => ({ ...EMPTY_STATE, list: [marker(n)] });
const labelOf = (h: History) => h.present.list[0]?.id ?? 'empty';

function changes(count: number): History {
  let h = historyOf(EMPTY_STATE);
  for (let n = 1; n <= count; n++) h = commit(h, state(n));
  return h;
}

describe('history', () => {
  it('keeps 100 past states: the 101st change drops the opened state and undo stops at the oldest kept', () => {
    let h = changes(HISTORY_LIMIT + 1);
    expect(h.past).toHaveLength(HISTORY_LIMIT);
    for (let i = 0; i < HISTORY_LIMIT + 5; i++) h = undo(h);
    expect(labelOf(h)).toBe('m1');
    expect(h.future).toHaveLength(HISTORY_LIMIT);
  });

  it('undoes and redoes one state at a time, and a change clears the undone states', () => {
    let h = undo(undo(changes(3)));
    expect(labelOf(h)).toBe('m1');
    h = redo(h);
    expect(labelOf(h)).toBe('m2');
    expect(timeline(h)).toEqual({ states: [EMPTY_STATE, state(1), state(2), state(3)], cursor: 2 });
    h = commit(h, state(9));
    expect(timeline(h).states.map((s) => s.list[0]?.id ?? 'empty')).toEqual(['empty', 'm1', 'm2', 'm9']);
    expect(redo(h)).toBe(h);
  });

  it('asks about the states a jump back left behind until a change, undo or redo', () => {
    const back = goToStep(changes(4), 2);
    expect(labelOf(back)).toBe('m2');
    expect(guardedDrop(back)).toBe(2);
    expect(guardedDrop(undo(back))).toBe(0);
    expect(guardedDrop(redo(back))).toBe(0);
    expect(guardedDrop(commit(back, state(7)))).toBe(0);
    expect(guardedDrop(changes(4))).toBe(0);
    expect(guardedDrop(undo(changes(4)))).toBe(0);
  });

  it('goes to a step beyond either end no further than the states it has', () => {
    expect(goToStep(changes(3), 99).past).toHaveLength(3);
    expect(goToStep(changes(3), -1).past).toHaveLength(0);
  });
});
