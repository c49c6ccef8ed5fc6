// What a document window does with paths, replacements, closes and quits: the workspace, the dialog
// queue and the notifications wired to the core's commands. No view code.

import type { Backend } from '../backend/client';
import { normaliseError, type CommandError } from '../backend/errors';
import type { ImageSummary } from '../backend/records';
import { Notifications } from '../notify/notifications';
import { DialogQueue, type Confirmation } from './dialogs';
import { docIdOf, fileNameOf, Workspace, type DirtyDocument, type Origin } from './workspace';

export type WindowCalls = Pick<
  Backend,
  | 'openImage' | 'listFolder' | 'closeImage' | 'setWindowDirty' | 'confirmQuit' | 'recentAdd' | 'takeInitialPaths' | 'uiReady'
  | 'onOpenPaths' | 'onFileDrop' | 'onQuitRequested' | 'onCloseRequested' | 'closeWindow'
>;

const UNDO_KEYS = /Mac/.test(globalThis.navigator?.platform ?? '') ? '⌘Z' : 'Ctrl+Z';

interface Listing {
  folder: string;
  entries: Array<{ path: string }>;
  selectedIndex: number | null;
}

const withoutTrailingSlashes = (path: string) => path.replace(/(.)\/+$/, '$1');

// The picture to show for `path`: itself when it is a file, the first entry when it is a folder (then
// also the folder), none for a folder without pictures. A file of a kind the listing leaves out lists
// its folder without a selected entry: it still opens as itself, and the image engine decides.
function pictureOf(path: string, listing: Listing): { picture: string | null; folder: string | null } {
  const asked = withoutTrailingSlashes(path);
  const isFolder = listing.selectedIndex === null &&
    (withoutTrailingSlashes(listing.folder) === asked || listing.entries.some((e) => e.path.startsWith(`${asked}/`)));
  if (!isFolder) return { picture: path, folder: null };
  return { picture: listing.entries[0]?.path ?? null, folder: asked };
}

const discardQuestion = (dirty: DirtyDocument[]): Confirmation => ({
  title: dirty.length === 1 ? `Discard unsaved changes to “${dirty[0].name}”?` : `${dirty.length} images have unsaved changes`,
  message: 'Your changes will be lost.',
  buttons: [
    { id: 'cancel', label: 'Cancel', kind: 'primary' },
    { id: 'discard', label: 'Discard Changes', kind: 'danger' },
  ],
  cancelId: 'cancel',
});

export class WindowController {
  readonly workspace: Workspace;
  readonly dialogs = new DialogQueue();
  readonly notifications: Notifications;
  busy = false;
  error: CommandError | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly calls: WindowCalls, now: () => number = Date.now) {
    this.workspace = new Workspace({
      closeImage: (docId) => void calls.closeImage(docId).catch(() => undefined),
      setWindowDirty: (count) => void calls.setWindowDirty(count).catch(() => undefined),
      now,
    });
    this.notifications = new Notifications(now);
  }

  // "open-paths" is listened to before the core is told the page is ready, so no path falls between.
  async start(): Promise<() => void> {
    this.workspace.start();
    const stops = await Promise.all([
      this.calls.onOpenPaths((paths) => void this.openPaths(paths)),
      this.calls.onFileDrop((paths) => void this.openPaths(paths)),
      this.calls.onQuitRequested((unsaved) => void this.quitRequested(unsaved)),
      this.calls.onCloseRequested(() => this.mayCloseWindow()),
    ]);
    const stop = () => stops.forEach((s) => s());
    // Either list may fail alone; the paths of the other still open.
    const taken = (list: Promise<string[]>) => list.catch((caught: unknown) => (this.reportError(caught), [] as string[]));
    const initial = await taken(this.calls.takeInitialPaths());
    const queued = await taken(this.calls.uiReady());
    const paths = [...initial, ...queued];
    if (paths.length > 0) await this.openPaths(paths);
    return stop;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    const stops = [this.workspace.subscribe(listener), this.dialogs.subscribe(listener), this.notifications.subscribe(listener)];
    return () => {
      this.listeners.delete(listener);
      stops.forEach((s) => s());
    };
  }

  // Several paths show the first; the window has no listing to browse the rest in yet.
  async openPaths(paths: readonly string[]): Promise<void> {
    if (paths.length > 0) await this.openPath(paths[0]);
  }

  async openPath(path: string): Promise<void> {
    const generation = this.workspace.beginNavigation();
    this.setState(true, null);
    let summary: ImageSummary;
    let folder: string | null;
    let picture: string;
    try {
      // A file in a folder that cannot be listed (no read permission on the folder) still opens: the image
      // engine then has the say, and its error is the one reported.
      const listing = await this.calls.listFolder(path).then((l) => l as unknown as Listing, () => null);
      const chosen = listing ? pictureOf(path, listing) : { picture: path, folder: null };
      if (!this.workspace.isLatest(generation)) return;
      folder = chosen.folder;
      if (chosen.picture === null) {
        this.setState(false, { code: 'invalid', message: 'No supported images in that folder.' });
        return;
      }
      picture = chosen.picture;
      summary = await this.calls.openImage(picture);
    } catch (caught) {
      if (this.workspace.isLatest(generation)) this.reportError(caught);
      return;
    }
    const docId = docIdOf(summary);
    if (!this.workspace.isLatest(generation)) {
      if (docId !== null) this.workspace.discard(docId);
      return;
    }
    const shown = await this.showFile(summary, picture);
    if (this.workspace.isLatest(generation)) this.setState(false, this.error);
    if (!shown) return;
    const recent = folder === null ? this.calls.recentAdd(String(summary.path ?? picture)) : this.calls.recentAdd(folder, { fileType: 'folder' });
    void recent.catch(() => undefined);
  }

  // A capture, a pasted picture or a blank document: the workspace it replaces can be brought back.
  async showReplacing(summary: ImageSummary, origin: Origin): Promise<boolean> {
    const dropped = this.workspace.dirtyDroppedByReplacement();
    if (dropped.length > 0 && (await this.dialogs.ask(discardQuestion(dropped))) !== 'discard') {
      const docId = docIdOf(summary);
      if (docId !== null) this.workspace.discard(docId);
      this.notifications.notify('capture', 'Image discarded', 'The current image was kept.');
      return false;
    }
    this.workspace.show(summary, { origin, replace: true });
    this.setState(this.busy, null);
    return true;
  }

  closeImage(): void {
    const current = this.workspace.current;
    if (!current) {
      void this.closeWindow();
      return;
    }
    this.workspace.close();
    this.notifications.notify('edit', `Closed “${fileNameOf(current)}”`, `Press ${UNDO_KEYS} to bring it back.`, {
      label: 'Undo',
      run: () => this.workspace.undoReplacement(),
    });
  }

  async closeWindow(): Promise<void> {
    if (await this.mayCloseWindow()) await this.calls.closeWindow().catch((caught) => this.reportError(caught));
  }

  dismissError(): void {
    this.setState(this.busy, null);
  }

  reportError(caught: unknown): void {
    const error = normaliseError(caught);
    this.notifications.notify('error', error.code, error.message);
    this.setState(false, error);
  }

  private async mayCloseWindow(): Promise<boolean> {
    const dirty = this.workspace.dirtyDocuments();
    return dirty.length === 0 || (await this.dialogs.ask(discardQuestion(dirty))) === 'discard';
  }

  private async quitRequested(unsaved: number): Promise<void> {
    const answer = await this.dialogs.ask({
      title: `Quit and discard unsaved changes in ${unsaved} ${unsaved === 1 ? 'image' : 'images'}?`,
      message: 'Your changes will be lost.',
      buttons: [
        { id: 'cancel', label: 'Cancel', kind: 'primary' },
        { id: 'quit', label: 'Quit', kind: 'danger' },
      ],
      cancelId: 'cancel',
    });
    if (answer === 'quit') await this.calls.confirmQuit().catch((caught) => this.reportError(caught));
  }

  // A picture without a file is lost when another path takes its place: the user decides.
  private async showFile(summary: ImageSummary, path: string): Promise<boolean> {
    const unsaved = this.workspace.unsavedOriginBefore(String(summary.path ?? path));
    if (unsaved) {
      const answer = await this.dialogs.ask({
        title: `Discard unsaved changes to “${unsaved.fileName}”?`,
        message: 'This image has no file yet. It is lost if you don’t save it.',
        buttons: [
          { id: 'cancel', label: 'Cancel', kind: 'primary' },
          { id: 'discard', label: 'Don’t Save', kind: 'danger' },
        ],
        cancelId: 'cancel',
      });
      if (answer !== 'discard') {
        const docId = docIdOf(summary);
        if (docId !== null) this.workspace.discard(docId);
        return false;
      }
    }
    this.workspace.show(summary);
    return true;
  }

  private setState(busy: boolean, error: CommandError | null): void {
    this.busy = busy;
    this.error = error;
    for (const listener of this.listeners) listener();
  }
}
