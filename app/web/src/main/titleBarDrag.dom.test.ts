import { expect, it, vi } from 'vitest';
import { isEmptyPart, TitleBarDrag } from './titleBarDrag';

it('hands the move to the desktop once, after a primary press travels the threshold', () => {
  const startMove = vi.fn();
  const drag = new TitleBarDrag(startMove);
  expect(drag.press(0, 10, 10, true)).toBe(true);
  drag.move(12, 12, true);
  expect(startMove).not.toHaveBeenCalled();
  drag.move(13, 13, true);
  drag.move(40, 40, true);
  expect(startMove).toHaveBeenCalledTimes(1);
});

it.each([
  ['a secondary button', 2, true, true, false],
  ['a press on a control', 0, false, true, false],
  ['a button released outside the page', 0, true, false, true],
])('ignores %s', (_what, button, emptyPart, held, tracked) => {
  const startMove = vi.fn();
  const drag = new TitleBarDrag(startMove);
  expect(drag.press(button, 0, 0, emptyPart)).toBe(tracked);
  drag.move(50, 0, held);
  drag.move(60, 0, true);
  expect(startMove).not.toHaveBeenCalled();
});

it('counts the title text and the bar as empty parts, controls and what they hold not', () => {
  document.body.innerHTML = '<header><span id="name">a.png</span><button><b id="inner">x</b></button></header>';
  expect(isEmptyPart(document.querySelector('header'))).toBe(true);
  expect(isEmptyPart(document.getElementById('name'))).toBe(true);
  expect(isEmptyPart(document.getElementById('inner'))).toBe(false);
  expect(isEmptyPart(null)).toBe(false);
});
