import { describe, expect, it, vi } from 'vitest';
import type { MenuEntry } from './ContextMenu';
import { listingEntryMenu, stageMenu, type StageMenuScene } from './contextMenus';

const labels = (entries: readonly MenuEntry[]) =>
  entries.map((e) => (e === 'separator' ? '—' : `${e.label}${e.shortcut ? ` ${e.shortcut}` : ''}${e.disabled ? ` (${e.disabled})` : ''}`));

const SCENE: StageMenuScene = {
  selected: 0, oneTextSelected: false, bentArrowSelected: false, link: null, pageTextSelected: false, selectMode: false,
  editableLineUnder: false, annotations: false, rotateLeftReason: null, rotateRightReason: 'Another edit is running',
};

describe('stage menu', () => {
  it('offers the picture commands without a selection', () => {
    expect(labels(stageMenu(SCENE, () => undefined))).toEqual([
      'Select all ⌘A (No annotations)', 'Paste ⌘V', 'Paste and replace image ⇧⌘V', '—', 'Zoom to fit ⌘0', '—',
      'Rotate image left ⌘L', 'Rotate image right ⌘R (Another edit is running)',
    ]);
  });

  it('puts the link and the page text first on a PDF page in select mode', () => {
    const entries = stageMenu({ ...SCENE, link: { address: 'https://example.org' }, pageTextSelected: true, selectMode: true, editableLineUnder: true }, () => undefined);
    expect(labels(entries).slice(0, 9)).toEqual([
      'Open link', 'Copy link address', 'Edit link…', 'Remove link', '—', 'Copy ⌘C', 'Add link…', 'Edit text', 'Select all ⌘A',
    ]);
    expect(labels(stageMenu({ ...SCENE, link: { address: null } }, () => undefined)).slice(0, 2)).toEqual(['Open link', '—']);
  });

  it('offers the selection commands with a selection and runs them by id', () => {
    const perform = vi.fn();
    const entries = stageMenu({ ...SCENE, selected: 1, oneTextSelected: true, bentArrowSelected: true }, perform);
    expect(labels(entries)).toEqual([
      'Duplicate ⌘D', 'Delete ⌫', '—', 'Bring to front ⇧⌘]', 'Send to back ⇧⌘[', '—', 'Rotate 90° left', 'Rotate 90° right',
      'Reset rotation', '—', 'Edit text', 'Straighten arrow',
    ]);
    (entries[4] as Exclude<MenuEntry, 'separator'>).run();
    expect(perform).toHaveBeenCalledWith('arrange.back');
  });
});

describe('listing entry menu', () => {
  const pic = (name: string) => ({ path: `/f/${name}`, name, picture: true });
  const actions = () => ({ open: vi.fn(), openInNewWindow: vi.fn(), compare: vi.fn(), showMenu: vi.fn() });

  it.each([
    ['a picture beside one other', [pic('a.png'), pic('b.png')], ['Open', 'Open in New Window', '—', 'Compare side by side']],
    ['a picture alone', [pic('a.png'), { path: '/f/d.pdf', name: 'd.pdf', picture: false }], ['Open', 'Open in New Window']],
    ['a picture among several', [pic('a.png'), pic('b.png'), pic('c.png')], ['Open', 'Open in New Window', '—', 'Compare with…']],
  ])('%s', (_name, listing, expected) => {
    expect(labels(listingEntryMenu(listing[0], listing, actions()))).toEqual(expected);
  });

  it('compares with the one chosen from the second menu, named as it is', () => {
    const act = actions();
    const listing = [pic('a.png'), pic('b.png'), pic('c.png')];
    (listingEntryMenu(listing[0], listing, act)[3] as Exclude<MenuEntry, 'separator'>).run();
    const second = act.showMenu.mock.calls[0][0] as Exclude<MenuEntry, 'separator'>[];
    expect(second.map((e) => [e.label, e.raw])).toEqual([['b.png', true], ['c.png', true]]);
    second[1].run();
    expect(act.compare).toHaveBeenCalledWith('/f/a.png', '/f/c.png');
  });

  it('offers no comparison for a PDF', () => {
    const listing = [{ path: '/f/d.pdf', name: 'd.pdf', picture: false }, pic('a.png'), pic('b.png')];
    expect(labels(listingEntryMenu(listing[0], listing, actions()))).toEqual(['Open', 'Open in New Window']);
  });
});
