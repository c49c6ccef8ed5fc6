import { describe, expect, it } from 'vitest';
import type { KeyPress } from '../commands/keyMap';
import { acceleratorText } from '../commands/shortcutText';
import { KEY_REFUSED, MODIFIER_NEEDED, NO_SHORTCUTS, readShortcutAnswer, recordKey, usedBy, type Recorded } from './shortcutRecorder';

const press = (key: string, code: string, held: Partial<Omit<KeyPress, 'key' | 'code'>> = {}): KeyPress =>
  ({ key, code, meta: false, ctrl: false, alt: false, shift: false, ...held });

const recorded = (accelerator: string): Recorded => ({ kind: 'recorded', accelerator });
const refused = (message: string): Recorded => ({ kind: 'refused', message });

describe('recording a key press', () => {
  it.each<[string, KeyPress, boolean, Recorded]>([
    ['Shift alone keeps waiting', press('Shift', 'ShiftLeft', { shift: true }), false, { kind: 'waiting' }],
    ['right Alt alone keeps waiting', press('AltGraph', 'AltRight', { alt: true }), false, { kind: 'waiting' }],
    ['a letter alone needs a modifier', press('a', 'KeyA'), false, refused(MODIFIER_NEEDED)],
    ['F5 alone is enough', press('F5', 'F5'), false, recorded('F5')],
    ['F24 alone is enough', press('F24', 'F24'), false, recorded('F24')],
    ['PrintScreen alone is enough', press('PrintScreen', 'PrintScreen'), false, recorded('PrintScreen')],
    ['Backspace alone clears', press('Backspace', 'Backspace'), false, { kind: 'cleared' }],
    ['Delete alone clears', press('Delete', 'Delete'), true, { kind: 'cleared' }],
    ['Delete with a modifier is a key', press('Delete', 'Delete', { ctrl: true }), false, recorded('CommandOrControl+Delete')],
    ['Backspace with a modifier is no key', press('Backspace', 'Backspace', { ctrl: true }), false, refused(KEY_REFUSED)],
    ['a key without a name is refused', press('<', 'IntlBackslash', { ctrl: true }), false, refused(KEY_REFUSED)],
    ['F25 is refused', press('F25', 'F25', { ctrl: true }), false, refused(KEY_REFUSED)],
    ['⌘⇧2 on a Mac', press('@', 'Digit2', { meta: true, shift: true }), true, recorded('CommandOrControl+Shift+2')],
    ['Ctrl+Shift+2 elsewhere', press('@', 'Digit2', { ctrl: true, shift: true }), false, recorded('CommandOrControl+Shift+2')],
    ['Ctrl on a Mac is Control', press('k', 'KeyK', { ctrl: true, meta: true }), true, recorded('CommandOrControl+Control+K')],
    ['the Windows key elsewhere is Super', press('k', 'KeyK', { meta: true, alt: true }), false, recorded('Super+Alt+K')],
    ['all four in order', press('x', 'KeyX', { ctrl: true, meta: true, alt: true, shift: true }), false,
      recorded('CommandOrControl+Super+Alt+Shift+X')],
    ['the layout does not rename keys', press('ö', 'Semicolon', { alt: true }), false, recorded('Alt+Semicolon')],
    ['a keypad digit', press('1', 'Numpad1', { alt: true }), false, recorded('Alt+Num1')],
    ['the keypad Enter is Enter', press('Enter', 'NumpadEnter', { shift: true }), false, recorded('Shift+Enter')],
    ['arrows lose their prefix', press('ArrowUp', 'ArrowUp', { shift: true }), false, recorded('Shift+Up')],
  ])('%s', (_, key, mac, outcome) => {
    expect(recordKey(key, mac)).toEqual(outcome);
  });

  it('shows what it recorded in the form of each system', () => {
    const mac = recordKey(press('@', 'Digit2', { meta: true, shift: true }), true);
    const other = recordKey(press('@', 'Digit2', { ctrl: true, shift: true }), false);
    expect(mac.kind === 'recorded' && acceleratorText(mac.accelerator, true)).toBe('⇧⌘2');
    expect(other.kind === 'recorded' && acceleratorText(other.accelerator, false)).toBe('Ctrl+Shift+2');
  });
});

describe('an accelerator another row has', () => {
  const shortcuts = { ...NO_SHORTCUTS, region: 'CommandOrControl+Shift+2', screen: 'F5' };

  it.each<[string, Parameters<typeof usedBy>[1], string | null, string | null]>([
    ['names the other row, ignoring case', 'screen', 'commandorcontrol+shift+2', 'Capture region'],
    ['the row keeping its own accelerator is no clash', 'region', 'CommandOrControl+Shift+2', null],
    ['a cleared row clashes with nothing', 'window', null, null],
    ['a record row clashes with a capture row', 'recordScreen', 'f5', 'Capture screen'],
    ['a free accelerator', 'window', 'Alt+W', null],
  ])('%s', (_, key, accelerator, label) => {
    expect(usedBy(shortcuts, key, accelerator)).toBe(label);
  });
});

describe("the core's shortcut answer", () => {
  it('keeps text accelerators and errors of known rows only', () => {
    expect(readShortcutAnswer({
      shortcuts: { region: 'Shift+PrintScreen', window: null, screen: 7, recordScreen: '', other: 'F1' },
      errors: [{ key: 'region', accelerator: 'Shift+PrintScreen', message: 'taken' }, { key: 'nope', message: 'x' }, 'junk'],
    })).toEqual({
      shortcuts: { ...NO_SHORTCUTS, region: 'Shift+PrintScreen' },
      errors: [{ key: 'region', message: 'taken' }],
    });
  });

  it('reads a malformed answer as nothing set', () => {
    expect(readShortcutAnswer(null)).toEqual({ shortcuts: NO_SHORTCUTS, errors: [] });
    expect(readShortcutAnswer({ shortcuts: [], errors: {} })).toEqual({ shortcuts: NO_SHORTCUTS, errors: [] });
  });
});
