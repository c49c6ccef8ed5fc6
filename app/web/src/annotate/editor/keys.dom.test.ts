import { afterEach, describe, expect, it } from 'vitest';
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
  const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = document.body) => {
    const e = new KeyboardEvent('keydown', { key, bubbles: true, ...init });
    Object.defineProperty(e, 'target', { value: target });
    return handleEditorKey(e, editor, pointer, true);
  };
  return { editor, press };
}

afterEach(() => document.body.replaceChildren());

describe('the editor keys', () => {
  // The window's key map runs these as commands: taking them here too would act twice.
  it.each([
    ['a', {}], ['R', {}], ['z', { ctrlKey: true }], ['Z', { ctrlKey: true, shiftKey: true }], ['c', { ctrlKey: true }],
    ['x', { ctrlKey: true }], ['v', { ctrlKey: true }], ['Delete', {}], ['Backspace', {}],
  ] as [string, KeyboardEventInit][])('leaves %s %o to the window', (key, init) => {
    const { editor, press } = setUp();
    editor.select(['box']);
    expect(press(key, init)).toBe(false);
    expect(editor.tool).toBe('select');
    expect(editor.annotations).toEqual([box]);
  });

  it('leaves keys typed into fields, menus and dialogs alone', () => {
    const { editor, press } = setUp();
    editor.select(['box']);
    const field = document.createElement('input');
    const dialog = document.createElement('div');
    dialog.setAttribute('role', 'dialog');
    const button = document.createElement('button');
    dialog.append(button);
    document.body.append(field, dialog);
    expect(press('ArrowLeft', {}, field)).toBe(false);
    expect(press('ArrowLeft', {}, button)).toBe(false);
    expect(press('ArrowLeft', { altKey: true })).toBe(false);
    expect(editor.annotations).toEqual([box]);
  });

  it.each(['spinbutton', 'slider', 'toolbar'])('leaves arrows on a %s to it', (role) => {
    const { editor, press } = setUp();
    editor.select(['box']);
    const control = document.createElement('div');
    control.setAttribute('role', role);
    const inner = document.createElement('button');
    control.append(inner);
    document.body.append(control);
    expect(press('ArrowRight', {}, inner)).toBe(false);
    expect(editor.annotations).toEqual([box]);
  });

  it('leaves an arrow that another control already handled', () => {
    const { editor, press } = setUp();
    editor.select(['box']);
    const e = new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true, cancelable: true });
    e.preventDefault();
    expect(handleEditorKey(e, editor, new PointerTool(editor), true)).toBe(false);
    expect(press('ArrowRight')).toBe(true);
    expect(editor.annotations[0]).toMatchObject({ bounds: { x: 11 } });
  });

  it('nudges by one or ten screen pixels', () => {
    const { editor, press } = setUp();
    editor.viewScale = 2;
    editor.select(['box']);
    press('ArrowRight');
    press('ArrowDown', { shiftKey: true });
    expect(editor.annotations[0]).toMatchObject({ bounds: { x: 10.5, y: 15 } });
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
