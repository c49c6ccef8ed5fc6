// The document window's context menus: the stage's, from the editor as it stands after the right click
// chose what it hit, and a listing entry's, over the window's listing and comparison.

import type { Annotator } from '../annotate/editor/annotator';
import { isLinkNote } from '../annotate/geometry/types';
import { isPdfPicture } from '../documents/pictureKinds';
import type { MenuEntry } from '../commands/ContextMenu';
import { listingEntryMenu, stageMenu, type StageMenuScene } from '../commands/contextMenus';
import type { Command, Perform } from '../commands/registry';
import type { FolderListing } from './listing';
import type { WindowController } from './windowController';

// The window has no tool of its own for these yet.
const NO_IMAGE_TOOL = 'Not available here';

// `pdf`: what a PDF page adds under the pointer, when one is shown.
export function stageMenuEntries(annotator: Annotator, commands: readonly Command[], perform: Perform,
  pdf: Pick<StageMenuScene, 'link' | 'pageTextSelected' | 'selectMode' | 'editableLineUnder'> | null = null): MenuEntry[] {
  const selected = annotator.selected;
  const reasonOf = (id: string) => {
    const command = commands.find((c) => c.id === id);
    return command ? command.disabled : NO_IMAGE_TOOL;
  };
  return stageMenu({
    selected: selected.length,
    oneTextSelected: selected.length === 1 && selected[0].kind === 'text',
    bentArrowSelected: selected.some((a) => a.kind === 'arrow' && !!a.via),
    link: null, pageTextSelected: false, selectMode: false, editableLineUnder: false, ...pdf,
    annotations: annotator.annotations.some((a) => !isLinkNote(a)),
    rotateLeftReason: reasonOf('image.rotateLeft'),
    rotateRightReason: reasonOf('image.rotateRight'),
  }, perform);
}

const PDF = /\.pdf$/i;
const isPicture = (path: string) => !PDF.test(path) && !isPdfPicture({ path });

export interface ListingMenuHost {
  controller: WindowController;
  openInNewWindow: (path: string) => void;
  showMenu: (entries: MenuEntry[]) => void;
  // How an entry of this listing opens, when not as an entry of the window's listing (the folder
  // around a PDF opened from it).
  open?: (index: number) => void;
}

export function listingMenuEntries(listing: FolderListing, index: number, host: ListingMenuHost): MenuEntry[] {
  const { controller } = host;
  const entries = listing.entries.map((e) => ({ path: e.path, name: e.name, picture: isPicture(e.path) }));
  return listingEntryMenu(entries[index], entries, {
    open: () => (host.open ? host.open(index) : void controller.openEntry(index)),
    openInNewWindow: host.openInNewWindow,
    compare: (path, other) => void controller.comparison.compare(path, other),
    showMenu: host.showMenu,
  });
}
