import { describe, expect, it, vi } from 'vitest';
import { takesTyping, routeMenuCommand, type MenuContext } from './menuRouting';
import { buildRegistry } from './registry';
import { PICTURE_SHOWN } from './registryFixture';

function context(over: Partial<MenuContext> & { picture?: boolean } = {}) {
  const performed: string[] = [];
  const { picture = true, ...rest } = over;
  const c: MenuContext = {
    commands: buildRegistry({ ...PICTURE_SHOWN, picture }, (id) => performed.push(id)),
    blocked: false, textFieldFocused: false, busy: false,
    share: vi.fn(), fieldCommand: vi.fn(), windowUndo: vi.fn(), openPath: vi.fn(), toast: vi.fn(),
    ...rest,
  };
  return { c, performed };
}

describe('menu commands', () => {
  it('runs an enabled command and toasts the reason of a disabled one', () => {
    const shown = context();
    routeMenuCommand('file.save', shown.c);
    expect(shown.performed).toEqual(['file.save']);
    const none = context({ picture: false });
    routeMenuCommand('tool.crop', none.c);
    routeMenuCommand('file.save', none.c);
    expect(none.performed).toEqual([]);
    expect(none.c.toast).toHaveBeenCalledTimes(2);
    expect(none.c.toast).toHaveBeenCalledWith('Open an image first');
  });

  it('ignores an unknown id', () => {
    const { c, performed } = context();
    routeMenuCommand('file.explode', c);
    expect(performed).toEqual([]);
    expect(c.toast).not.toHaveBeenCalled();
  });

  it('sends a sharing service to the share action, unless a dialog is open', () => {
    const free = context();
    routeMenuCommand('share.Mail', free.c);
    expect(free.c.share).toHaveBeenCalledWith('Mail');
    const behindDialog = context({ blocked: true });
    routeMenuCommand('share.Mail', behindDialog.c);
    routeMenuCommand('file.save', behindDialog.c);
    expect(behindDialog.c.share).not.toHaveBeenCalled();
    expect(behindDialog.performed).toEqual([]);
    // The desktop picture is a command of its own.
    routeMenuCommand('share.@desktop', free.c);
    expect(free.performed).toEqual(['share.@desktop']);
    expect(free.c.share).toHaveBeenCalledTimes(1);
  });

  it.each([
    [true, false, 'field'], [true, true, 'field'], [false, false, 'window'], [false, true, 'none'],
  ])('undo with a text field focused %s and the window blocked %s goes to the %s', (field, blocked, where) => {
    const { c } = context({ textFieldFocused: field, blocked });
    routeMenuCommand('edit.undo', c);
    routeMenuCommand('edit.redo', c);
    expect(c.fieldCommand).toHaveBeenCalledTimes(where === 'field' ? 2 : 0);
    expect(c.windowUndo).toHaveBeenCalledTimes(where === 'window' ? 2 : 0);
    if (where === 'field') expect(c.fieldCommand).toHaveBeenLastCalledWith('redo');
    if (where === 'window') expect(c.windowUndo).toHaveBeenLastCalledWith(true);
  });

  it.each([[false, false, 1], [true, false, 0], [false, true, 0]])(
    'paste and replace with a text field %s and busy %s runs %i times', (field, busy, runs) => {
      const { c, performed } = context({ textFieldFocused: field, busy });
      routeMenuCommand('edit.pasteReplace', c);
      expect(performed.length).toBe(runs);
    });

  it.each([['edit.paste', 'paste'], ['edit.cut', 'cut'], ['edit.copy', 'copy'], ['file.copy', 'copy']])(
    '%s goes to a focused text field, not the picture', (id, command) => {
      const field = context({ textFieldFocused: true });
      routeMenuCommand(id, field.c);
      expect(field.c.fieldCommand).toHaveBeenCalledWith(command);
      expect(field.performed).toEqual([]);
    });

  it('opens a recent path as it stands', () => {
    const { c } = context();
    routeMenuCommand('recent./home/a b/x.recent.png', c);
    expect(c.openPath).toHaveBeenCalledWith('/home/a b/x.recent.png');
  });
});

it.each([
  ['<input>', true], ['<input type="search">', true], ['<input type="checkbox">', false], ['<input type="range">', false],
  ['<textarea></textarea>', true], ['<div contenteditable="true"></div>', true], ['<div contenteditable="false"></div>', false], ['<button></button>', false], ['<select></select>', false],
])('%s takes typing: %s', (html, field) => {
  document.body.innerHTML = html;
  expect(takesTyping(document.body.firstElementChild)).toBe(field);
});
