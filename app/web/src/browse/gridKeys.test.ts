import { expect, it } from 'vitest';
import { gridKey } from './gridKeys';

const none = { meta: false, ctrl: false, alt: false };
// 23 entries in rows of 5: the last row holds 20, 21 and 22.
const scene = (selected: number | null) => ({ selected, count: 23, columns: 5, pageRows: 2 });

it.each([
  ['ArrowRight', 7, 8],
  ['ArrowRight', 22, 22],
  ['ArrowLeft', 0, 0],
  ['ArrowLeft', 5, 4],
  ['ArrowDown', 7, 12],
  ['ArrowDown', 18, 22],
  ['ArrowDown', 21, 21],
  ['ArrowUp', 12, 7],
  ['ArrowUp', 3, 3],
  ['PageDown', 2, 12],
  ['PageDown', 14, 22],
  ['PageUp', 22, 12],
  ['PageUp', 8, 3],
  ['Home', 14, 0],
  ['End', 3, 22],
  // Nothing selected: End, ArrowUp and PageUp start from the end, the others from the start.
  ['End', null, 22],
  ['ArrowUp', null, 22],
  ['PageUp', null, 22],
  ['ArrowDown', null, 0],
  ['ArrowRight', null, 0],
  ['Enter', null, 0],
])('%s from %s selects %s', (key, selected, index) => {
  expect(gridKey(key, none, scene(selected))).toEqual({ kind: 'select', index });
});

it.each(['Enter', ' '])('%j opens the selected entry', (key) => {
  expect(gridKey(key, none, scene(4))).toEqual({ kind: 'open' });
});

it.each([
  ['a modifier', 'ArrowRight', { ...none, meta: true }, 23],
  ['Ctrl', 'Home', { ...none, ctrl: true }, 23],
  ['Alt', 'End', { ...none, alt: true }, 23],
  ['a key of no use', 'a', none, 23],
  ['an empty grid', 'ArrowRight', none, 0],
])('leaves the key alone with %s', (_what, key, modifiers, count) => {
  expect(gridKey(key, modifiers, { ...scene(3), count })).toBeNull();
});
