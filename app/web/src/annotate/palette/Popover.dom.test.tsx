import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createRef } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { Popover } from './Popover';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function show() {
  const anchor = createRef<HTMLButtonElement>();
  const onClose = vi.fn();
  render(
    <div>
      <button ref={anchor}>Well</button>
      <button>Elsewhere</button>
      <Popover anchor={anchor} label="Colours" columns={2} onClose={onClose}>
        {['a', 'b', 'c'].map((n) => <button key={n} data-item aria-checked={n === 'b'}>{n}</button>)}
        <div role="slider" aria-label="Amount" aria-valuenow={1} tabIndex={0} onKeyDown={(e) => e.preventDefault()} />
      </Popover>
    </div>,
  );
  return { onClose, item: (name: string) => screen.getByRole('button', { name }) };
}

it('opens on the checked item and moves by rows and columns, wrapping', () => {
  const { item } = show();
  expect(document.activeElement).toBe(item('b'));
  fireEvent.keyDown(item('b'), { key: 'ArrowDown' });
  expect(document.activeElement).toBe(item('a'));
  fireEvent.keyDown(item('a'), { key: 'End' });
  expect(document.activeElement).toBe(item('c'));
});

it('leaves the keys a control inside used to it', () => {
  show();
  const slider = screen.getByRole('slider');
  slider.focus();
  fireEvent.keyDown(slider, { key: 'ArrowRight' });
  expect(document.activeElement).toBe(slider);
});

it('closes on Escape with the focus back on its button', () => {
  const { onClose, item } = show();
  fireEvent.keyDown(item('b'), { key: 'Escape' });
  expect(onClose).toHaveBeenCalled();
  expect(document.activeElement).toBe(item('Well'));
});

it.each([
  ['Tab', (item: (n: string) => HTMLElement) => fireEvent.keyDown(item('a'), { key: 'Tab' })],
  ['a press outside', (item: (n: string) => HTMLElement) => fireEvent.pointerDown(item('Elsewhere'))],
  ['the focus leaving', (item: (n: string) => HTMLElement) => fireEvent.blur(item('b'), { relatedTarget: item('Elsewhere') })],
])('closes on %s, not on a press on its own button', (_name, act) => {
  const { onClose, item } = show();
  fireEvent.pointerDown(item('Well'));
  fireEvent.pointerDown(item('a'));
  expect(onClose).not.toHaveBeenCalled();
  act(item);
  expect(onClose).toHaveBeenCalledTimes(1);
});

// A 200 px popover for a button 120 px down its palette, whose top is `screenTop` in an 800 px window.
it.each([
  ['level with its button', 300, '120px'],
  ['raised to keep 8 px above the bottom edge', 700, '12px'],
  ['no higher than the palette top', 790, '0px'],
])('opens %s', (_name, screenTop, top) => {
  vi.spyOn(window, 'innerHeight', 'get').mockReturnValue(800);
  vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockReturnValue(200);
  vi.spyOn(HTMLElement.prototype, 'offsetTop', 'get').mockReturnValue(120);
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(DOMRect.fromRect({ x: 0, y: screenTop, width: 32, height: 32 }));
  show();
  expect(screen.getByRole('menu').style.top).toBe(top);
});
