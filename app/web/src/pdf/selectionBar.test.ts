import { expect, it } from 'vitest';
import { selectionEnd } from './pageTextSelection';
import { selectionBarPlace } from './selectionBarPlace';

const host = { left: 100, top: 50, right: 1100, bottom: 750 };

it.each([
  ['after the selection\'s end', { left: 300, top: 200, right: 400, bottom: 220 }, true, { left: 306, top: 176 }],
  ['inside the right edge, by the bar\'s width', { left: 900, top: 200, right: 1090, bottom: 220 }, true, { left: 700, top: 176 }],
  ['inside the right edge, narrower without links', { left: 900, top: 200, right: 1090, bottom: 220 }, false, { left: 810, top: 176 }],
  ['above the bottom edge', { left: 300, top: 700, right: 400, bottom: 745 }, true, { left: 306, top: 664 }],
  ['inside the top-left corner for an end scrolled out of view', { left: -500, top: -300, right: -400, bottom: -280 }, true, { left: 8, top: 8 }],
])('places the bar %s', (_, end, canLink, place) => {
  expect(selectionBarPlace(end, host, canLink)).toEqual(place);
});

it('keeps the bar inside a stage narrower than the bar itself', () => {
  expect(selectionBarPlace({ left: 0, top: 0, right: 150, bottom: 20 }, { left: 0, top: 0, right: 200, bottom: 30 }, true)).toEqual({ left: 8, top: 8 });
});

it('ends a selection at its last part that is not blank', () => {
  const part = (text: string, left: number) => ({ text, left, right: left + 10, top: 0, bottom: 10 });
  expect(selectionEnd([part('one', 0), part('two', 20), part('  ', 40)])).toEqual({ left: 20, right: 30, top: 0, bottom: 10 });
  expect(selectionEnd([part(' ', 0)])).toBeNull();
  expect(selectionEnd([])).toBeNull();
});
