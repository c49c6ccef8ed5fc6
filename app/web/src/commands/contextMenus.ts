// The entries of the stage's context menu and of a listing entry's (filmstrip, PDF page strip).

import type { MenuEntry } from './ContextMenu';
import type { Perform } from './registry';
import { tKey } from '../i18n/tKey';

export interface StageMenuScene {
  selected: number;
  oneTextSelected: boolean;
  bentArrowSelected: boolean;
  // The PDF link under the pointer.
  link: { address: string | null } | null;
  pageTextSelected: boolean;
  // The PDF page is in text-select mode.
  selectMode: boolean;
  editableLineUnder: boolean;
  // Annotations other than link notes exist.
  annotations: boolean;
  rotateLeftReason: string | null;
  rotateRightReason: string | null;
}

export function stageMenu(s: StageMenuScene, perform: Perform): MenuEntry[] {
  const item = (label: string, id: string, shortcut?: string, disabled: string | null = null): MenuEntry =>
    ({ label, shortcut, disabled, run: () => perform(id) });
  if (s.selected > 0) {
    const entries: MenuEntry[] = [
      item(tKey('Duplicate'), 'arrange.duplicate', '⌘D'), item(tKey('Delete'), 'arrange.delete', '⌫'), 'separator',
      item(tKey('Bring to front'), 'arrange.front', '⇧⌘]'), item(tKey('Send to back'), 'arrange.back', '⇧⌘['), 'separator',
      item(tKey('Rotate 90° left'), 'arrange.rotateLeft'), item(tKey('Rotate 90° right'), 'arrange.rotateRight'), item(tKey('Reset rotation'), 'arrange.resetRotation'),
    ];
    if (s.oneTextSelected) entries.push('separator', item(tKey('Edit text'), 'annotation.editText'));
    if (s.bentArrowSelected) entries.push(item(tKey('Straighten arrow'), 'arrange.straighten'));
    return entries;
  }
  const entries: MenuEntry[] = [];
  if (s.link) {
    entries.push(item(tKey('Open link'), 'link.open'));
    if (s.link.address) entries.push(item(tKey('Copy link address'), 'link.copyAddress'));
    if (s.selectMode) entries.push(item(tKey('Edit link…'), 'link.edit'), item(tKey('Remove link'), 'link.remove'));
    entries.push('separator');
  }
  if (s.pageTextSelected) entries.push(item(tKey('Copy'), 'pageText.copy', '⌘C'));
  if (s.pageTextSelected && s.selectMode) entries.push(item(tKey('Add link…'), 'edit.pdfLink'));
  if (s.editableLineUnder) entries.push(item(tKey('Edit text'), 'pageText.editLine'));
  entries.push(
    item(tKey('Select all'), 'arrange.selectAll', '⌘A', s.annotations || s.selectMode ? null : tKey('No annotations')),
    item(tKey('Paste'), 'edit.paste', '⌘V'), item(tKey('Paste and replace image'), 'edit.pasteReplace', '⇧⌘V'), 'separator',
    item(tKey('Zoom to fit'), 'view.fit', '⌘0'), 'separator',
    item(tKey('Rotate image left'), 'image.rotateLeft', '⌘L', s.rotateLeftReason), item(tKey('Rotate image right'), 'image.rotateRight', '⌘R', s.rotateRightReason),
  );
  return entries;
}

export interface ListingEntry {
  path: string;
  name: string;
  // A picture: neither a PDF nor a PDF page.
  picture: boolean;
}

export interface ListingActions {
  open: (path: string) => void;
  openInNewWindow: (path: string) => void;
  compare: (path: string, other: string) => void;
  // Shows a second menu in place of this one.
  showMenu: (entries: MenuEntry[]) => void;
}

export function listingEntryMenu(entry: ListingEntry, listing: readonly ListingEntry[], act: ListingActions): MenuEntry[] {
  const entries: MenuEntry[] = [
    { label: tKey('Open'), run: () => act.open(entry.path) },
    { label: tKey('Open in New Window'), run: () => act.openInNewWindow(entry.path) },
  ];
  const others = entry.picture ? listing.filter((e) => e.picture && e.path !== entry.path) : [];
  if (others.length === 1) {
    entries.push('separator', { label: tKey('Compare side by side'), run: () => act.compare(entry.path, others[0].path) });
  } else if (others.length > 1) {
    const choices: MenuEntry[] = others.map((o) => ({ label: o.name, raw: true, run: () => act.compare(entry.path, o.path) }));
    entries.push('separator', { label: tKey('Compare with…'), run: () => act.showMenu(choices) });
  }
  return entries;
}
