import { describe, expect, it } from 'vitest';
import { escapeAction, keyOutcome, type EscapeScene, type KeyPress, type KeyScene } from './keyMap';

const SCENE: KeyScene = {
  mac: false, sheetOpen: false, overlayOpen: false, typing: false, inMenuOrDialog: false, onMenuTrigger: false, picture: true,
  covered: false, pdfPage: false, pdfSelectMode: false, pageTextSelected: false, findBarOpen: false, transferring: false,
  editingText: false, pageSelection: false, annotationsSelected: false, pixelSelection: false, listing: null, pdfFromFolder: false,
  filmstripShown: false,
};

// "Ctrl+Shift+S", "Alt+ArrowDown", "?": modifiers, then the key; the physical code follows the key.
function press(text: string): KeyPress {
  const parts = text.split('+');
  const key = parts.pop() || '+';
  const code = { ']': 'BracketRight', '[': 'BracketLeft' }[key] ?? `Key${key.toUpperCase()}`;
  return {
    key, code, meta: parts.includes('Meta'), ctrl: parts.includes('Ctrl'), alt: parts.includes('Alt'), shift: parts.includes('Shift'),
  };
}

const outcome = (keys: string, scene: Partial<KeyScene> = {}) => {
  const o = keyOutcome(press(keys), { ...SCENE, ...scene });
  return o.handled ? o.action ?? 'swallowed' : 'ignored';
};

describe('keys', () => {
  it.each([
    ['Ctrl+k', {}, 'palette.toggle'],
    ['Meta+k', { typing: true }, 'palette.toggle'],
    ['Ctrl+s', {}, 'file.save'],
    ['Ctrl+Shift+S', {}, 'file.saveAs'],
    ['Ctrl+s', { transferring: true }, 'swallowed'],
    ['Ctrl+s', { editingText: true }, 'swallowed'],
    ['Ctrl+o', { covered: true }, 'file.open'],
    ['Ctrl+w', {}, 'file.close'],
    ['Ctrl+Shift+W', {}, 'file.closeWindow'],
    ['Meta+w', { mac: true }, 'ignored'],
    ['Ctrl+Alt+s', {}, 'ignored'],
    ['Ctrl+j', { covered: true }, 'view.grid'],
    // The grid covers the stage: save is swallowed, the shortcuts sheet and full screen still open.
    ['Ctrl+s', { covered: true }, 'swallowed'],
    ['Ctrl+/', { covered: true }, 'help.shortcuts'],
    ['Ctrl+Enter', { covered: true }, 'window.fullscreen'],
    ['Ctrl+z', { covered: true }, 'swallowed'],
    ['Meta+q', { covered: true, mac: true }, 'ignored'],
    ['Meta+Shift+Q', { covered: true, mac: true }, 'swallowed'],
    ['Ctrl+c', {}, 'file.copy'],
    ['Ctrl+c', { pageSelection: true }, 'ignored'],
    ['Ctrl+x', {}, 'ignored'],
    ['Ctrl+x', { annotationsSelected: true }, 'edit.cut'],
    ['Ctrl+Shift+Z', {}, 'edit.redo'],
    ['Ctrl+z', { editingText: true }, 'ignored'],
    ['Ctrl+]', {}, 'arrange.forward'],
    ['Ctrl+Shift+]', {}, 'arrange.front'],
    ['Ctrl+Shift+[', {}, 'arrange.back'],
    ['Ctrl+-', {}, 'view.zoomOut'],
    ['Ctrl+Shift++', {}, 'view.zoomIn'],
    ['Ctrl+f', { pdfPage: true }, 'edit.find'],
    ['Ctrl+f', { pdfPage: true, typing: true }, 'edit.find'],
    ['Ctrl+g', { pdfPage: true }, 'ignored'],
    ['Ctrl+Shift+G', { pdfPage: true, findBarOpen: true }, 'edit.findPrevious'],
    ['Ctrl+Meta+f', { pdfPage: true }, 'ignored'],
    ['Ctrl+s', { typing: true }, 'ignored'],
    ['Ctrl+s', { overlayOpen: true }, 'ignored'],
    // A dialog or a settings sheet: every command key is kept from the menus, but for the clipboard and quit.
    ['Ctrl+s', { sheetOpen: true }, 'swallowed'],
    ['Ctrl+k', { sheetOpen: true }, 'swallowed'],
    ['Ctrl+v', { sheetOpen: true }, 'ignored'],
    ['Ctrl+s', { sheetOpen: true, typing: true }, 'ignored'],
    ['?', {}, 'help.shortcuts'],
    ['Shift+?', { covered: true }, 'help.shortcuts'],
    ['a', {}, 'tool.arrow'],
    ['A', {}, 'tool.arrow'],
    ['Shift+A', {}, 'ignored'],
    ['n', {}, 'tool.marker'],
    ['a', { picture: false }, 'ignored'],
    ['a', { covered: true }, 'ignored'],
    ['Alt+a', {}, 'ignored'],
    ['e', { picture: false }, 'panel.stickers'],
    ['e', { editingText: true }, 'ignored'],
    ['Delete', { annotationsSelected: true }, 'arrange.delete'],
    ['Backspace', { pixelSelection: true }, 'pixels.delete'],
    ['Backspace', {}, 'ignored'],
    ['PageDown', { pdfPage: true }, 'view.nextPage'],
    ['Alt+ArrowUp', { pdfPage: true }, 'view.prevPage'],
    ['PageDown', { pdfPage: true, covered: true }, 'ignored'],
    ['Enter', { pdfSelectMode: true, pageTextSelected: true }, 'edit.pdfText'],
    ['Enter', { pdfSelectMode: true, pageTextSelected: true, annotationsSelected: true }, 'ignored'],
    ['ArrowRight', { listing: { previous: true, next: true, current: true } }, 'listing.next'],
    ['ArrowLeft', { listing: { previous: false, next: true, current: false } }, 'ignored'],
    ['ArrowRight', { listing: { previous: true, next: true, current: true }, annotationsSelected: true }, 'ignored'],
    ['ArrowRight', { listing: { previous: true, next: true, current: true }, onMenuTrigger: true }, 'ignored'],
    ['ArrowUp', { listing: { previous: false, next: false, current: true } }, 'filmstrip.show'],
    ['ArrowUp', { listing: { previous: false, next: false, current: true }, filmstripShown: true }, 'ignored'],
    ['ArrowDown', { listing: { previous: false, next: false, current: true }, filmstripShown: true }, 'filmstrip.hide'],
    ['ArrowDown', { pdfFromFolder: true }, 'pageStrip.close'],
    ['a', { inMenuOrDialog: true }, 'ignored'],
  ] as const)('%s with %j: %s', (keys, scene, expected) => {
    expect(outcome(keys, scene)).toBe(expected);
  });
});

describe('Escape', () => {
  const IDLE: EscapeScene = {
    blocked: false, covered: false, findBarOpen: false, editingText: false, selectTool: true, annotationsSelected: false,
    pixelSelection: false, cropDraft: false, pageTextSelected: false, pageStripOpen: false, filmstripShown: true,
  };
  it.each([
    [{}, 'Escape', 'filmstrip.hide'],
    [{ pageStripOpen: true }, 'Escape', 'pageStrip.close'],
    [{ findBarOpen: true, annotationsSelected: true }, 'Escape', 'findbar.close'],
    [{ findBarOpen: true, blocked: true }, 'Escape', null],
    [{ annotationsSelected: true }, 'Escape', null],
    [{ selectTool: false }, 'Escape', null],
    [{ cropDraft: true }, 'Escape', null],
    [{ covered: true }, 'Escape', null],
    [{ filmstripShown: false }, 'Escape', null],
    [{}, 'Shift+Escape', null],
    [{ findBarOpen: true }, 'Ctrl+Escape', null],
  ] as const)('%j and %s: %s', (scene, keys, action) => {
    expect(escapeAction(press(keys), { ...IDLE, ...scene })).toBe(action);
  });
});
