import { beforeEach, expect, it } from 'vitest';
import { readPanel, togglePanelTab, writePanel } from './sidePanel';

beforeEach(() => window.localStorage.clear());

it.each([
  ['nothing stored, a wide window', {}, 1280, { open: true, tab: 'stickers' }],
  ['nothing stored, a narrow window', {}, 999, { open: false, tab: 'stickers' }],
  ['stored values', { 'tavrik.stickersOpen': 'false', 'tavrik.panelTab': '"info"' }, 1280, { open: false, tab: 'info' }],
  ['values of the wrong kind', { 'tavrik.stickersOpen': '"yes"', 'tavrik.panelTab': '"settings"' }, 800, { open: false, tab: 'stickers' }],
  ['text that is not JSON', { 'tavrik.stickersOpen': 'tru', 'tavrik.panelTab': 'info' }, 1280, { open: true, tab: 'stickers' }],
])('reads %s', (_what, storage: Record<string, string>, width, expected) => {
  for (const [key, value] of Object.entries(storage)) window.localStorage.setItem(key, value);
  expect(readPanel(width)).toEqual(expected);
});

it('closes on the tab it shows, opens on any other, and keeps the choice', () => {
  const shown = togglePanelTab({ open: false, tab: 'stickers' }, 'notifications');
  expect(shown).toEqual({ open: true, tab: 'notifications' });
  expect(togglePanelTab(shown, 'info')).toEqual({ open: true, tab: 'info' });
  const closed = togglePanelTab(shown, 'notifications');
  expect(closed).toEqual({ open: false, tab: 'notifications' });
  writePanel(closed);
  expect(readPanel(1600)).toEqual(closed);
});
