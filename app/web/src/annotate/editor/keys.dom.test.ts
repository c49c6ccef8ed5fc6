import { afterEach, describe, expect, it, vi } from 'vitest';
import { estimateMeasure, type Annotation } from '../geometry/types';
import { Annotator } from './annotator';
import { handleEditorKey } from './keys';
import { PointerTool } from './pointer';
import { DEFAULT_STYLE } from './style';

const black = { r: 0, g: 0, b: 0, a: 255 };
const box: Annotation = { id: 'box', kind: 'rect', bounds: { x: 10, y: 10, width: 20, height: 20 }, stroke: { color: black, width: 2 } };

function setUp() {
  const editor = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
  editor.restore({ present: { list: [box], crop: null, image: null }, past: [], future: [], leftBehind: false }, { docId: 1, width: 100, height: 100 });
  const pointer = new PointerTool(editor);
  const clipboard = { copy: vi.fn(), cut: vi.fn(), paste: vi.fn() };
  const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = document.body) => {
    const e = new KeyboardEvent('keydown', { key, bubbles: true, ...init });
    Object.defineProperty(e, 'target', { value: target });
    return handleEditorKey(e, editor, pointer, clipboard, true);
  };
  return { editor, press, clipboard };
}

afterEach(() => document.body.replaceChildren());

describe('the editor keys', () => {
  it.each([['a', 'arrow'], ['R', 'shape'], ['n', 'marker'], ['t', 'text']])('%s chooses a tool', (key, tool) => {
    const { editor, press } = setUp();
    expect(press(key)).toBe(true);
    expect(editor.tool).toBe(tool);
  });

  it('leaves keys typed into fields, menus and dialogs alone', () => {
    const { editor, press } = setUp();
    const field = document.createElement('input');
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    const button = document.createElement('button');
    dialog.append(button);
    document.body.append(field, dialog);
    expect(press('a', {}, field)).toBe(false);
    expect(press('a', {}, button)).toBe(false);
    expect(press('a', { altKey: true })).toBe(false);
    expect(editor.tool).toBe('select');
  });

  it('nudges by one or ten screen pixels, deletes, and undoes and redoes with Control', () => {
    const { editor, press } = setUp();
    editor.viewScale = 2;
    editor.select(['box']);
    press('ArrowRight');
    press('ArrowDown', { shiftKey: true });
    expect(editor.annotations[0]).toMatchObject({ bounds: { x: 10.5, y: 15 } });
    press('Delete');
    expect(editor.annotations).toEqual([]);
    press('z', { ctrlKey: true });
    expect(editor.annotations).toHaveLength(1);
    press('Z', { ctrlKey: true, shiftKey: true });
    expect(editor.annotations).toEqual([]);
  });

  it('hands copy, cut and paste to the clipboard', () => {
    const { press, clipboard } = setUp();
    press('c', { ctrlKey: true });
    press('x', { ctrlKey: true });
    press('v', { ctrlKey: true });
    expect([clipboard.copy, clipboard.cut, clipboard.paste].map((f) => f.mock.calls.length)).toEqual([1, 1, 1]);
  });

  it('Escape leaves a drawing tool, then clears the selection', () => {
    const { editor, press } = setUp();
    editor.setTool('pen');
    expect(press('Escape')).toBe(true);
    expect(editor.tool).toBe('select');
    editor.select(['box']);
    expect(press('Escape')).toBe(true);
    expect(editor.selectedIds).toEqual([]);
    expect(press('Escape')).toBe(false);
  });
});
