import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PICTURE_SHOWN } from './registryFixture';
import { useCommandLayer, type CommandHost } from './useCommandLayer';
import type { MenuAt } from './ContextMenu';

afterEach(cleanup);

function setup(over: Partial<CommandHost> = {}, state: Partial<CommandHost['state']> = {}) {
  const performed: string[] = [];
  let menuCommand: (id: unknown) => void = () => undefined;
  const host: CommandHost = {
    state: { ...PICTURE_SHOWN, ...state },
    scene: {
      sheetOpen: false, pdfSelectMode: false, pageTextSelected: false, findBarOpen: false, transferring: false, editingText: false,
      annotationsSelected: false, pixelSelection: false, listing: null, pdfFromFolder: false, filmstripShown: false, selectTool: true,
      cropDraft: false, pageStripOpen: false,
    },
    perform: (id) => performed.push(id),
    editing: false, busy: false, captureShortcuts: null, keysHeld: false,
    share: vi.fn(), openPath: vi.fn(), windowUndo: vi.fn(), toast: vi.fn(),
    onMenuCommand: async (take) => {
      menuCommand = take;
      return () => undefined;
    },
    ...over,
  };
  let openMenu: (menu: MenuAt) => void = () => undefined;
  function Window() {
    const layer = useCommandLayer(host);
    openMenu = layer.openMenu;
    return <div><input aria-label="Name" />{layer.layer}</div>;
  }
  render(<Window />);
  return { host, performed, menu: (id: unknown) => act(() => menuCommand(id)), openMenu: (m: MenuAt) => act(() => openMenu(m)) };
}

const key = (key: string, options: KeyboardEventInit = {}) => fireEvent.keyDown(document.activeElement ?? window, { key, ...options });

describe('command palette', () => {
  it('opens with Ctrl+K, runs the best match on Enter after closing, and closes with Ctrl+K', () => {
    const { performed } = setup();
    key('k', { ctrlKey: true });
    const field = screen.getByRole('searchbox', { name: 'Search commands' });
    fireEvent.change(field, { target: { value: 'sav' } });
    const rows = screen.getAllByRole('option');
    expect(rows[0].textContent).toContain('Save');
    expect(rows[0].getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    expect(rows[1].getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(field, { key: 'ArrowUp' });
    fireEvent.keyDown(field, { key: 'ArrowUp' });
    expect(screen.getAllByRole('option').at(-1)!.getAttribute('aria-selected')).toBe('true');
    fireEvent.change(field, { target: { value: 'save' } });
    expect(screen.getAllByRole('option')[0].getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(performed).toEqual(['file.save']);
    key('k', { ctrlKey: true });
    expect(screen.getByRole('dialog', { name: 'Command palette' })).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('searchbox'), { key: 'k', ctrlKey: true });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows the reason of a disabled command and does not run it', () => {
    const { performed } = setup({}, { picture: false });
    key('k', { ctrlKey: true });
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'sav' } });
    const row = screen.getAllByRole('option')[0];
    expect(row.getAttribute('aria-disabled')).toBe('true');
    expect(row.title).toBe('Open an image first');
    fireEvent.click(row);
    expect(performed).toEqual([]);
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('says so when nothing matches', () => {
    setup();
    key('k', { ctrlKey: true });
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: 'zz' } });
    expect(screen.queryAllByRole('option')).toEqual([]);
    expect(screen.getByText('No matching commands')).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('searchbox'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('keys of the window', () => {
  it('swallows Ctrl+S while the grid is open and still opens the shortcuts sheet with Ctrl+/', () => {
    const { performed } = setup({}, { covered: true });
    const save = new KeyboardEvent('keydown', { key: 's', ctrlKey: true, bubbles: true, cancelable: true });
    window.dispatchEvent(save);
    expect(save.defaultPrevented).toBe(true);
    expect(performed).toEqual([]);
    key('/', { ctrlKey: true });
    const sheet = screen.getByRole('dialog', { name: 'Keyboard shortcuts' });
    expect(sheet.textContent).toContain('Ctrl+Shift+S');
    expect(sheet.textContent).toContain('Shift+PrintScreen');
    fireEvent.keyDown(sheet, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('takes a key event without a key (form autofill) in its stride', () => {
    const { performed } = setup();
    window.dispatchEvent(new Event('keydown'));
    key('a');
    expect(performed).toEqual(['tool.arrow']);
  });

  it('leaves keys typed into a field alone and ignores what another listener handled', () => {
    const { performed } = setup();
    screen.getByRole('textbox', { name: 'Name' }).focus();
    key('a');
    key('s', { ctrlKey: true });
    expect(performed).toEqual([]);
    (document.activeElement as HTMLElement).blur();
    const handled = new KeyboardEvent('keydown', { key: 'a', bubbles: true, cancelable: true });
    handled.preventDefault();
    window.dispatchEvent(handled);
    key('a');
    expect(performed).toEqual(['tool.arrow']);
  });
});

describe('menu commands', () => {
  it('toast a disabled command and run an enabled one', async () => {
    const none = setup({}, { picture: false });
    await vi.waitFor(() => none.menu('image.crop'));
    none.menu('file.save');
    expect(none.host.toast).toHaveBeenCalledWith('Open an image first');
    none.menu('file.open');
    expect(none.performed).toEqual(['file.open']);
  });

  it('ignore an id that is not a text', () => {
    const { host, performed, menu } = setup({}, { picture: false });
    for (const id of [null, 42, { id: 'file.save' }, ['file.save']]) menu(id);
    expect(performed).toEqual([]);
    expect(host.toast).not.toHaveBeenCalled();
  });

  it('leave undo to a focused text field', () => {
    const { host, menu } = setup();
    const exec = vi.fn(() => true);
    document.execCommand = exec;
    screen.getByRole('textbox', { name: 'Name' }).focus();
    menu('edit.undo');
    expect(exec).toHaveBeenCalledWith('undo');
    expect(host.windowUndo).not.toHaveBeenCalled();
  });

  it('still run while a capture or settings sheet holds the keys', async () => {
    const { performed, menu } = setup({ keysHeld: true });
    await vi.waitFor(() => menu('file.open'));
    const held = fireEvent.keyDown(window, { key: 's', ctrlKey: true });
    fireEvent.keyDown(window, { key: 'a' });
    expect(held).toBe(false);
    expect(performed).toEqual(['file.open']);
  });

  it('are ignored behind the palette, and a share behind it too', () => {
    const { host, performed, menu } = setup();
    key('k', { ctrlKey: true });
    menu('file.save');
    menu('share.Mail');
    expect(performed).toEqual([]);
    expect(host.share).not.toHaveBeenCalled();
  });
});

describe('context menu', () => {
  it('moves among enabled items, runs the chosen one after closing, and closes on a press outside', () => {
    const { openMenu } = setup();
    const ran: string[] = [];
    const item = (label: string, disabled: string | null = null) => ({ label, disabled, run: () => ran.push(label) });
    openMenu({ x: 10, y: 10, entries: [item('Duplicate'), item('Delete', 'Nothing selected'), 'separator', item('Reset rotation')] });
    const menu = screen.getByRole('menu');
    expect(document.activeElement).toBe(menu);
    fireEvent.keyDown(menu, { key: 'Enter' });
    expect(ran).toEqual([]);
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(menu.getAttribute('aria-activedescendant')).toBe('lv-menu-item-3');
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    expect(menu.getAttribute('aria-activedescendant')).toBe('lv-menu-item-0');
    expect(screen.getByText('Delete').parentElement!.title).toBe('Nothing selected');
    fireEvent.keyDown(menu, { key: ' ' });
    expect(ran).toEqual(['Duplicate']);
    expect(screen.queryByRole('menu')).toBeNull();

    openMenu({ x: 10, y: 10, entries: [item('Duplicate')] });
    const press = new MouseEvent('pointerdown', { bubbles: true, cancelable: true });
    act(() => void document.body.dispatchEvent(press));
    expect(press.defaultPrevented).toBe(true);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

describe("the page's copy event", () => {
  const copyEvent = () => fireEvent(document.body, new Event('copy', { bubbles: true, cancelable: true }));

  it('copies from the picture when it is the window to take it, and not without a picture', () => {
    const { performed } = setup();
    copyEvent();
    expect(performed).toEqual(['file.copy']);
    cleanup();
    const empty = setup({}, { picture: false });
    copyEvent();
    expect(empty.performed).toEqual([]);
  });

  it('is left to the focused field', () => {
    const { performed } = setup();
    screen.getByRole('textbox', { name: 'Name' }).focus();
    copyEvent();
    expect(performed).toEqual([]);
  });
});
