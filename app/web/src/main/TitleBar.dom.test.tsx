import { cleanup, fireEvent, render, screen, act } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { ContextMenu, type MenuAt } from '../commands/ContextMenu';
import type { Command } from '../commands/registry';
import { advancedMode, showShortcuts } from '../documents/advancedMode';
import { TitleBar, type TitleBarProps } from './TitleBar';
import { TitleBarDrag } from './titleBarDrag';

afterEach(() => {
  cleanup();
  advancedMode.set(false);
  showShortcuts.set(true);
});

const command = (id: string, disabled: string | null = null): Command =>
  ({ id, title: id, composed: false, group: 'File', keywords: [], shortcut: null, disabled, run: vi.fn() });

const COMMANDS = ['file.save', 'file.saveAs', 'file.saveDocument', 'file.close'];

function bar(over: Partial<TitleBarProps> = {}) {
  const props: TitleBarProps = {
    document: { name: 'tokyo.jpg', dirty: false, path: '/p/tokyo.jpg' }, commands: COMMANDS.map((id) => command(id)), busy: false,
    advanced: false, panel: { open: false, tab: 'stickers' }, unread: 0, drag: new TitleBarDrag(vi.fn()),
    openMenu: vi.fn(), onTogglePanel: vi.fn(), onReveal: vi.fn(), onCopyPath: vi.fn(), onFillScreen: vi.fn(), ...over,
  };
  render(<TitleBar {...props} />);
  return props;
}

const menuOf = (props: TitleBarProps): MenuAt => vi.mocked(props.openMenu).mock.calls[0][0];
const rows = (menu: MenuAt) => menu.entries.map((e) => (e === 'separator' ? '—' : [e.label, e.shortcut ?? null, e.disabled ?? null]));

it('opens the document menu from the document button, which names the document and marks it unsaved', () => {
  const props = bar({ document: { name: 'tokyo.jpg', dirty: true, path: '/p/tokyo.jpg' } });
  const button = screen.getByTitle('Document menu');
  expect(button.querySelector('.lv-docname')?.textContent).toBe('tokyo.jpg');
  expect(screen.getByRole('img', { name: 'Unsaved changes' })).toBeTruthy();
  fireEvent.click(button);
  const menu = menuOf(props);
  expect(rows(menu)).toEqual([
    ['Show in folder', null, null], ['Copy file path', null, null], '—',
    ['Save', '⌘S', null], ['Save editable document…', '⌥⌘S', null], '—', ['Close image', null, null],
  ]);
  render(<ContextMenu menu={menu} onClose={vi.fn()} />);
  expect(screen.getByRole('menu', { name: 'Document' })).toBeTruthy();
  fireEvent.click(screen.getByText('Show in folder'));
  expect(props.onReveal).toHaveBeenCalledExactlyOnceWith('/p/tokyo.jpg');
});

it('offers no folder or path for a document without a file, and disables what its commands refuse', () => {
  const covered = 'Close the grid or comparison first';
  const props = bar({
    document: { name: 'Capture 1.png', dirty: false, path: null },
    commands: [command('file.save', covered), command('file.saveDocument', covered), command('file.saveAs', covered), command('file.close')],
  });
  expect(screen.queryByRole('img', { name: 'Unsaved changes' })).toBeNull();
  fireEvent.click(screen.getByTitle('Document menu'));
  expect(rows(menuOf(props)).map((row) => row[2])).toEqual(['This image has no file yet', 'This image has no file yet', undefined, covered, covered, undefined, null]);
});

it.each([
  ['a document', {}, false],
  ['no document', { commands: [command('file.saveAs', 'Open an image first')] }, true],
  ['the stage covered', { commands: [command('file.saveAs', 'Close the grid or comparison first')] }, true],
  ['the window busy', { busy: true }, true],
])('enables Share with %s as the export command and the window allow', (_what, over, disabled) => {
  const props = bar(over);
  const share = screen.getByRole('button', { name: 'Share' }) as HTMLButtonElement;
  expect(share.disabled).toBe(disabled);
  fireEvent.click(share);
  const saveAs = props.commands.find((c) => c.id === 'file.saveAs')!;
  expect(saveAs.run).toHaveBeenCalledTimes(disabled ? 0 : 1);
});

it('names the shortcuts in the tooltips only while shortcuts are shown, in the keys of the system', async () => {
  bar({ advanced: true });
  const tips = () => ['Share', 'Toggle inspector', 'Action history', 'Notifications', 'Toggle stickers panel']
    .map((name) => screen.getByRole('button', { name }).title);
  expect(tips()).toEqual(['Share, save as or export…', 'Inspector', 'Action history', 'Notifications', 'Stickers panel']);
  await act(async () => advancedMode.set(true));
  expect(tips()).toEqual([
    'Share, save as or export… (Ctrl+Shift+S)', 'Inspector (Ctrl+I)', 'Action history (Ctrl+Y)', 'Notifications (Alt+Ctrl+N)', 'Stickers panel (E)',
  ]);
  await act(async () => showShortcuts.set(false));
  expect(tips()[0]).toBe('Share, save as or export…');
});

it.each([
  [false, 0, ['Toggle stickers panel'], null],
  [true, 0, ['Toggle inspector', 'Action history', 'Notifications', 'Toggle stickers panel'], null],
  [true, 3, ['Toggle inspector', 'Action history', 'Notifications', 'Toggle stickers panel'], '3'],
  [true, 12, ['Toggle inspector', 'Action history', 'Notifications', 'Toggle stickers panel'], '9+'],
])('shows the panel toggles of advanced mode (%s) with %i unread', (advanced, unread, toggles, badge) => {
  const props = bar({ advanced, unread, panel: { open: true, tab: 'stickers' } });
  const pressable = screen.getAllByRole('button').filter((b) => b.hasAttribute('aria-pressed'));
  expect(pressable.map((b) => b.getAttribute('aria-label'))).toEqual(toggles);
  expect(pressable.map((b) => b.getAttribute('aria-pressed'))).toEqual(toggles.map((name) => String(name === 'Toggle stickers panel')));
  expect(screen.queryByLabelText(`${unread} unread`)?.textContent ?? null).toBe(badge);
  fireEvent.click(pressable[0]);
  expect(props.onTogglePanel).toHaveBeenCalledExactlyOnceWith(advanced ? 'info' : 'stickers');
});

it('keeps its slots for the capture and bug buttons, and fills the screen on a double click of its empty parts only', () => {
  const props = bar({ capture: <button>Capture</button>, bug: <button>Bug</button> });
  expect(screen.getAllByRole('button').map((b) => b.textContent || b.getAttribute('aria-label'))).toEqual([
    'tokyo.jpg', 'Capture', 'Share', 'Bug', 'Toggle stickers panel',
  ]);
  fireEvent.doubleClick(screen.getByRole('button', { name: 'Share' }));
  expect(props.onFillScreen).not.toHaveBeenCalled();
  fireEvent.doubleClick(screen.getByRole('toolbar', { name: 'Main toolbar' }).querySelector('.lv-titlebar-end')!);
  expect(props.onFillScreen).toHaveBeenCalledTimes(1);
});
