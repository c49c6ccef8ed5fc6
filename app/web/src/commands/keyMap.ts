// Which keys the window handles itself and what they do, decided from the key and a picture of the
// window's state; the listener only applies the outcome. Actions are command ids of the registry or,
// for keys without a menu item, ids of the window's own ("edit.cut", "listing.next", …).

import { TOOLS } from '../annotate/editor/style';

export interface KeyPress {
  key: string;
  code: string;
  meta: boolean;
  ctrl: boolean;
  alt: boolean;
  shift: boolean;
}

export interface KeyScene {
  mac: boolean;
  // A queued dialog, a long job's progress box, or the capture-permission, recording-setup, sized-capture
  // or settings sheet.
  sheetOpen: boolean;
  // The palette, the shortcuts sheet or a context menu.
  overlayOpen: boolean;
  // Focus in an input, text area, select or editable element.
  typing: boolean;
  // The key comes from inside an element with role menu or dialog.
  inMenuOrDialog: boolean;
  onMenuTrigger: boolean;
  picture: boolean;
  covered: boolean;
  pdfPage: boolean;
  pdfSelectMode: boolean;
  pageTextSelected: boolean;
  findBarOpen: boolean;
  // A save, an export or a copy is running.
  transferring: boolean;
  editingText: boolean;
  // Text of the page itself is selected (the system's copy is then left alone).
  pageSelection: boolean;
  annotationsSelected: boolean;
  pixelSelection: boolean;
  listing: { previous: boolean; next: boolean; current: boolean } | null;
  pdfFromFolder: boolean;
  filmstripShown: boolean;
}

export interface KeyOutcome {
  // The key is marked handled: no menu accelerator and no later listener acts on it.
  handled: boolean;
  action: string | null;
}

const IGNORED: KeyOutcome = { handled: false, action: null };
const SWALLOWED: KeyOutcome = { handled: true, action: null };
const run = (action: string | null): KeyOutcome => ({ handled: true, action });

const FREE_IN_SHEETS = new Set(['q', 'c', 'x', 'a', 'v']);
// What the system keeps on a Mac while the stage is covered: close, quit, hide and minimise.
const MAC_SYSTEM_KEYS = new Set(['w', 'q', 'h', 'm']);

export function keyOutcome(press: KeyPress, s: KeyScene): KeyOutcome {
  const mod = press.meta || press.ctrl;
  const letter = press.key.length === 1 ? press.key.toLowerCase() : press.key;

  if (s.sheetOpen) return mod && !s.typing && !FREE_IN_SHEETS.has(letter) ? SWALLOWED : IGNORED;
  if (mod && letter === 'k') return run('palette.toggle');
  if (s.pdfPage && mod && !press.alt && !(press.meta && press.ctrl)) {
    if (letter === 'f' && !press.shift) return run('edit.find');
    if (letter === 'g' && s.findBarOpen) return run(press.shift ? 'edit.findPrevious' : 'edit.findNext');
  }
  if (s.typing || s.inMenuOrDialog || s.overlayOpen) return IGNORED;
  if (s.pdfPage && !s.covered && !mod && !press.shift) {
    if (press.key === 'PageDown' || (press.alt && press.key === 'ArrowDown')) return run('view.nextPage');
    if (press.key === 'PageUp' || (press.alt && press.key === 'ArrowUp')) return run('view.prevPage');
  }
  if (mod) return commandKey(press, letter, s);
  if (press.alt) return IGNORED;
  if (press.key === '?') return run('help.shortcuts');
  if (s.covered) return IGNORED;
  return plainKey(press, letter, s);
}

function commandKey(press: KeyPress, letter: string, s: KeyScene): KeyOutcome {
  if (press.alt) return IGNORED;
  const { shift } = press;
  const transferFree = !s.transferring && !s.editingText;
  const global: Record<string, [string, boolean]> = {
    o: [shift ? 'file.openFolder' : 'file.open', true],
    s: [shift ? 'file.saveAs' : 'file.save', transferFree && !s.covered],
    v: [shift ? 'edit.pasteReplace' : 'edit.paste', transferFree],
    ',': ['app.settings', true],
    n: ['file.newWindow', true],
  };
  if (!s.mac) global.w = [shift ? 'file.closeWindow' : 'file.close', true];
  const found = global[letter];
  if (found) return run(found[1] ? found[0] : null);
  if (!shift && letter === 'j') return run('view.grid');
  if (!shift && letter === 'i') return run('view.inspector');
  if (s.covered) {
    if (press.key === '/' || press.key === 'Enter' || (shift && letter === 'h')) return afterCover(press, letter, s);
    if (s.mac && (letter === 'w' || (!shift && MAC_SYSTEM_KEYS.has(letter)))) return IGNORED;
    return SWALLOWED;
  }
  return afterCover(press, letter, s);
}

function afterCover(press: KeyPress, letter: string, s: KeyScene): KeyOutcome {
  const { shift } = press;
  const annotating = !s.editingText;
  switch (letter) {
    case 'c':
      return !s.transferring && annotating && !s.pageSelection ? run('file.copy') : IGNORED;
    case 'x':
      return annotating && (s.annotationsSelected || s.pixelSelection) ? run('edit.cut') : IGNORED;
    case '0': return run('view.fit');
    case '1': return run('view.actual');
    case '=': case '+': return run('view.zoomIn');
    case '-': return run('view.zoomOut');
    case 'z': return annotating ? run(shift ? 'edit.redo' : 'edit.undo') : IGNORED;
    case 'a': return annotating ? run('arrange.selectAll') : IGNORED;
    case 'd': return annotating ? run('arrange.duplicate') : IGNORED;
    case 'l': return annotating ? run('image.rotateLeft') : IGNORED;
    case 'r': return annotating ? run('image.rotateRight') : IGNORED;
    case 'Enter': return run('window.fullscreen');
    case '/': return run('help.shortcuts');
  }
  if (press.code === 'BracketRight') return annotating ? run(shift ? 'arrange.front' : 'arrange.forward') : IGNORED;
  if (press.code === 'BracketLeft') return annotating ? run(shift ? 'arrange.back' : 'arrange.backward') : IGNORED;
  return IGNORED;
}

function plainKey(press: KeyPress, letter: string, s: KeyScene): KeyOutcome {
  const { key, shift } = press;
  if (key === 'Enter' && !shift && !s.annotationsSelected && s.pdfSelectMode && s.pageTextSelected) return run('edit.pdfText');
  if (key === 'Backspace' || key === 'Delete') {
    if (s.annotationsSelected) return run('arrange.delete');
    return s.pixelSelection ? run('pixels.delete') : IGNORED;
  }
  const stepsFree = !s.editingText && !s.onMenuTrigger && !s.annotationsSelected;
  if ((key === 'ArrowLeft' || key === 'ArrowRight') && stepsFree && s.listing) {
    const next = key === 'ArrowRight';
    const exists = next ? s.listing.next : s.listing.previous;
    return exists || s.listing.current ? run(next ? 'listing.next' : 'listing.previous') : IGNORED;
  }
  if ((key === 'ArrowUp' || key === 'ArrowDown') && !shift && stepsFree) {
    const up = key === 'ArrowUp';
    if (s.pdfFromFolder) return run(up ? 'pageStrip.open' : 'pageStrip.close');
    if (s.listing && up !== s.filmstripShown) return run(up ? 'filmstrip.show' : 'filmstrip.hide');
    return IGNORED;
  }
  if (shift || s.editingText) return IGNORED;
  if (letter === 'e') return run('panel.stickers');
  const tool = TOOLS.find((x) => x.key !== null && x.key.toLowerCase() === letter);
  return tool && s.picture ? run(`tool.${tool.id}`) : IGNORED;
}

export interface EscapeScene {
  blocked: boolean;
  covered: boolean;
  findBarOpen: boolean;
  editingText: boolean;
  selectTool: boolean;
  annotationsSelected: boolean;
  pixelSelection: boolean;
  cropDraft: boolean;
  pageTextSelected: boolean;
  pageStripOpen: boolean;
  filmstripShown: boolean;
}

// Escape, before anything else sees it: closes the find bar, else, when the editor has nothing of its
// own left to cancel, the PDF page strip or the filmstrip. `blocked` covers a dialog, a sheet, the
// palette, the shortcuts sheet, a context menu, and focus in a field, menu or dialog.
export function escapeAction(press: KeyPress, s: EscapeScene): string | null {
  if (press.key !== 'Escape' || press.meta || press.ctrl || press.alt || s.blocked) return null;
  if (s.findBarOpen) return 'findbar.close';
  const idle = !press.shift && !s.covered && !s.editingText && s.selectTool && !s.annotationsSelected && !s.pixelSelection &&
    !s.cropDraft && !s.pageTextSelected;
  if (!idle) return null;
  if (s.pageStripOpen) return 'pageStrip.close';
  return s.filmstripShown ? 'filmstrip.hide' : null;
}
