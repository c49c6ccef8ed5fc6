import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { ContextMenu, placeMenu, type MenuAt, type MenuEntry } from './ContextMenu';

afterEach(cleanup);

it.each([
  ['room enough', 100, 80, { left: 100, top: 80 }],
  ['past the right and bottom edges', 950, 700, { left: 1000 - 200 - 4, top: 720 - 120 - 4 }],
  ['above and left of the window', -20, -5, { left: 4, top: 4 }],
])('places a 200 x 120 menu in a 1000 x 720 window with %s', (_, x, y, place) => {
  expect(placeMenu(x, y, 200, 120, 1000, 720)).toEqual(place);
});

// A menu of Cut (disabled), a separator, Copy, Paste, Delete, as the window shows it: one menu at a time,
// closed by setting none.
function showMenu(entries?: MenuEntry[]) {
  const ran: string[] = [];
  const item = (label: string, disabled: string | null = null): Exclude<MenuEntry, 'separator'> => ({ label, disabled, run: () => ran.push(label) });
  const menu: MenuAt = { x: 10, y: 20, entries: entries ?? [item('Cut', 'Nothing selected'), 'separator', item('Copy'), item('Paste'), item('Delete')] };
  let show: (m: MenuAt | null) => void = () => undefined;
  function Window() {
    const [shown, setShown] = useState<MenuAt | null>(menu);
    show = setShown;
    return (
      <>
        <button>outside</button>
        {shown && <ContextMenu menu={shown} onClose={() => setShown(null)} />}
      </>
    );
  }
  render(<Window />);
  const active = () => screen.queryByRole('menu')?.querySelector('.lv-active')?.textContent ?? null;
  const key = (k: string) => fireEvent.keyDown(screen.getByRole('menu'), { key: k });
  return { ran, active, key, show: (m: MenuAt | null) => act(() => show(m)), item };
}

it('opens focused with no item active, and the arrows step over disabled items and separators, wrapping', () => {
  const { active, key } = showMenu();
  expect(document.activeElement).toBe(screen.getByRole('menu'));
  expect(active()).toBeNull();
  const seen = ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowUp'].map((k) => (key(k), active()));
  expect(seen).toEqual(['Copy', 'Paste', 'Delete', 'Copy', 'Delete', 'Paste']);
});

it.each([['Enter'], [' ']])('runs the active item with %j after closing the menu', (runKey) => {
  const { ran, key } = showMenu();
  key('ArrowUp');
  key(runKey);
  expect(ran).toEqual(['Delete']);
  expect(screen.queryByRole('menu')).toBeNull();
});

it('runs a clicked item, leaves a disabled one with its reason as tooltip', () => {
  const { ran } = showMenu();
  const cut = screen.getByRole('menuitem', { name: 'Cut' });
  expect([cut.getAttribute('aria-disabled'), cut.title]).toEqual(['true', 'Nothing selected']);
  fireEvent.click(cut);
  expect([ran, screen.queryByRole('menu') !== null]).toEqual([[], true]);
  fireEvent.click(screen.getByRole('menuitem', { name: 'Paste' }));
  expect([ran, screen.queryByRole('menu')]).toEqual([['Paste'], null]);
});

it.each([
  ['a pointer press outside', () => fireEvent.pointerDown(screen.getByText('outside')), true],
  ['a mouse press outside', () => fireEvent.mouseDown(screen.getByText('outside')), true],
  ['Escape', () => fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' }), false],
  ['the window losing focus', () => fireEvent.blur(window), false],
])('closes on %s, swallowing a press', (_, close, press) => {
  showMenu();
  const reached = vi.fn();
  window.addEventListener('pointerdown', reached);
  window.addEventListener('mousedown', reached);
  try {
    act(close);
  } finally {
    window.removeEventListener('pointerdown', reached);
    window.removeEventListener('mousedown', reached);
  }
  expect(screen.queryByRole('menu')).toBeNull();
  if (press) expect(reached).not.toHaveBeenCalled();
});

it('keeps a press inside the menu for its items', () => {
  showMenu();
  fireEvent.pointerDown(screen.getByRole('menuitem', { name: 'Copy' }));
  expect(screen.queryByRole('menu')).not.toBeNull();
});

it('shows a second menu in place of the first with no item active, and raw labels untranslated', () => {
  const { active, key, show, item } = showMenu();
  key('ArrowDown');
  show({ x: 10, y: 20, entries: [{ ...item('photo.png'), raw: true }, item('b.png'), item('c.png')] });
  expect(active()).toBeNull();
  key('ArrowDown');
  expect(active()).toBe('photo.png');
});
