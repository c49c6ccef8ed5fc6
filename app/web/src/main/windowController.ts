// What a document window does with paths, replacements, closes and quits: the workspace, the dialog
// queue and the notifications wired to the core's commands. No view code.

import type { Backend } from '../backend/client';
import { normaliseError, notOpenedSentence, type CommandError, type ReportedError, type SentencePiece } from '../backend/errors';
import type { Annotation, ImageSummary, Rect } from '../backend/records';
import { isReadableAnnotation, isReadableRect } from '../annotate/editor/clipboard';
import { undoKeys } from '../commands/shortcutText';
import { recentEntryOf } from '../documents/recentFiles';
import { isLayeredPath } from '../documents/layeredSave';
import { Notifications } from '../notify/notifications';
import { Comparison } from './comparison';
import { DialogQueue, type Confirmation } from './dialogs';
import { LastOpenedRecord, recordOfShown, type RecordStorage } from './lastOpened';
import { readSort } from '../browse/gridPrefs';
import { arranged, entryAt, type Browsing, indexOfPath, isPdfPath, neighbourPaths, normalisePath, type Arranged, type FolderListing } from './listing';
import { PdfDocuments } from '../pdf/pdfDocuments';
import { browsedListing, hasPageStrip, PdfFolderContext } from '../pdf/pdfInFolder';
import { docIdOf, fileNameOf, keyOf, Workspace, type DirtyDocument, type Origin } from './workspace';
import type { SelfTestMode } from '../selftest/selfTest';
import { Recovery, type RecoveryCalls } from '../recovery/recovery';
import type { MediaWindow } from '../media/mediaWindow';
import { t } from '../i18n';
import { tKey } from '../i18n/tKey';

export type WindowCalls = Pick<
  Backend,
  | 'openImage' | 'listFolder' | 'listPaths' | 'preloadImages' | 'closeImage' | 'setWindowDirty' | 'confirmQuit'
  | 'recentAdd' | 'takeInitialPaths' | 'uiReady' | 'openDocument' | 'fileStat' | 'selftestEnabled'
  | 'onOpenPaths' | 'onFileDrop' | 'onQuitRequested' | 'onCloseRequested' | 'closeWindow' | 'readPdf' | 'writePdfPage'
> & RecoveryCalls;

// What became of opening one picture: shown, not shown (failed or refused), or overtaken by a later open.
type Opened = 'shown' | 'failed' | 'stale';

// A folder lists without a selected entry; a file lists its folder with itself selected. A file of a kind
// the listing leaves out lists its folder without a selected entry: it still opens as itself, and the
// image engine decides.
function isFolderListing(path: string, listing: FolderListing): boolean {
  const asked = normalisePath(path);
  return listing.selectedIndex === null &&
    (normalisePath(listing.folder) === asked || listing.entries.some((e) => normalisePath(e.path).startsWith(`${asked}/`)));
}

// What `open_document` answers: the stored picture (a copy in a temporary folder) and what was drawn on it.
// The annotations come from the file as it was written, by whatever wrote it: one that cannot be read is
// left out (and counted) rather than handed to the editor.
interface OpenedDocument {
  sourcePath: string;
  annotations: Annotation[];
  crop: Rect | null;
  unreadable: number;
}

function openedDocument(answer: unknown): OpenedDocument | null {
  const { sourcePath, annotations, crop } = (answer ?? {}) as Record<string, unknown>;
  if (typeof sourcePath !== 'string' || sourcePath === '' || !Array.isArray(annotations)) return null;
  if (crop !== null && !isReadableRect(crop)) return null;
  const readable = annotations.filter(isReadableAnnotation) as unknown[] as Annotation[];
  return { sourcePath, annotations: readable, crop, unreadable: annotations.length - readable.length };
}

const discardQuestion = (dirty: readonly DirtyDocument[]): Confirmation => ({
  title: dirty.length === 1 ? tKey('Discard unsaved changes to “{name}”?') : tKey('{n} images have unsaved changes'),
  message: tKey('Your changes will be lost.'),
  values: { name: dirty[0].name, n: dirty.length },
  buttons: [
    { id: 'cancel', label: tKey('Cancel'), kind: 'primary' },
    { id: 'discard', label: tKey('Discard Changes'), kind: 'danger' },
  ],
  cancelId: 'cancel',
});

const saveQuestion = (fileName: string, message: string): Confirmation => ({
  title: tKey('Save changes to “{fileName}”?'),
  message,
  values: { fileName },
  buttons: [
    { id: 'cancel', label: tKey('Cancel') },
    { id: 'dontSave', label: tKey('Don’t Save'), kind: 'danger' },
    { id: 'save', label: tKey('Save…'), kind: 'primary' },
  ],
  cancelId: 'cancel',
});

export class WindowController {
  readonly workspace: Workspace;
  readonly dialogs = new DialogQueue();
  readonly notifications: Notifications;
  readonly lastOpened: LastOpenedRecord;
  readonly comparison: Comparison;
  readonly recovery: Recovery;
  readonly pdfs: PdfDocuments;
  // The folder around a PDF opened from it, while its pages are shown.
  readonly pdfFolder = new PdfFolderContext();
  // An open, a listing step, or a write or edit under way.
  busy = false;
  error: ReportedError | null = null;
  // Under the core's self-test the window shows its launch path and nothing it remembers.
  selfTest: SelfTestMode = 'off';
  // From the start of the shown picture's open to its showing: the self-test reports it.
  openMs: number | null = null;
  // An open or a listing step under way.
  private loading = false;
  // Writes and edits under way: each one releases only its own, so an open or an error that ends
  // loading never frees the window while a write still runs.
  private writes = 0;
  private readonly listeners = new Set<() => void>();
  private media: MediaWindow | null = null;
  // Documents already put back on top of the recent files for their first unsaved change.
  private readonly dirtiedOnce = new Set<string>();
  // The save flow, which needs the editor: the view that holds it lends it.
  private saveShown: () => Promise<void> = async () => undefined;
  private editRunning: () => boolean = () => false;

  // `listsSessions`: the window that offers the sessions earlier runs left behind (one per process).
  constructor(private readonly calls: WindowCalls, private readonly now: () => number = Date.now, storage?: RecordStorage, private readonly listsSessions = false) {
    this.workspace = new Workspace({
      closeImage: (docId) => void calls.closeImage(docId).catch(() => undefined),
      setWindowDirty: (count) => void calls.setWindowDirty(count).catch(() => undefined),
      now,
    });
    this.notifications = new Notifications(now);
    this.lastOpened = new LastOpenedRecord(storage);
    this.comparison = new Comparison(this.workspace, calls, (caught) => this.reportError(caught));
    this.recovery = new Recovery(this, calls);
    this.pdfs = new PdfDocuments({
      calls,
      askPassword: (name, wrong) => this.dialogs.askPassword({ name, wrong }),
      notify: (category, text, detail) => void this.notifications.notify(category, text, detail),
      reportError: (caught) => this.reportError(caught),
      setLoading: (on) => this.setState(on, on ? null : this.error),
      listPages: (paths, show) => this.listPdfPages(paths, show),
      listing: () => this.workspace.browsing.listing,
      openListed: async (path) => {
        const { listing } = this.workspace.browsing;
        const index = listing ? indexOfPath(listing, path) : null;
        if (index !== null) await this.openEntry(index);
      },
      shownPath: () => this.shownPath(),
      annotationsOf: (picture) => this.workspace.stateOf(picture).annotations,
      nestInFolder: (context) => this.pdfFolder.enter(context),
    });
    this.workspace.subscribe(() => this.pdfs.followShown());
    this.workspace.subscribe(() => this.pdfFolder.follow(this.pdfs.pageOf(this.shownPath())?.pdf ?? null));
    this.workspace.subscribe(() => this.recentOnFirstChange());
    this.workspace.subscribe(() => this.recordShown());
  }

  // "open-paths" is listened to before the core is told the page is ready, so no path falls between.
  async start(): Promise<() => void> {
    this.workspace.start();
    const stops = await Promise.all([
      this.calls.onOpenPaths((paths) => void this.openPaths(paths)),
      this.calls.onFileDrop((paths) => void this.openPaths(paths)),
      this.calls.onQuitRequested((unsaved) => void this.quitRequested(unsaved)),
      this.calls.onCloseRequested(() => this.consentToClose()),
    ]);
    const stop = () => stops.forEach((s) => s());
    // Either list may fail alone; the paths of the other still open.
    const taken = (list: Promise<string[]>) => list.catch((caught: unknown) => (this.reportError(caught), [] as string[]));
    const selfTest = await this.calls.selftestEnabled().then((on) => on === true, () => false);
    const initial = await taken(this.calls.takeInitialPaths());
    const queued = await taken(this.calls.uiReady());
    const paths = [...initial, ...queued];
    if (selfTest) this.setSelfTest(paths.length > 0 ? 'on' : 'no initial path');
    if (paths.length > 0) await this.openPaths(paths);
    else if (!selfTest) {
      await this.offerLastOpened();
      if (this.listsSessions) await this.recovery.listAtStart();
    }
    return stop;
  }

  private setSelfTest(mode: SelfTestMode): void {
    this.selfTest = mode;
    this.setState(this.loading, this.error);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    const stops = [this.workspace, this.dialogs, this.notifications, this.comparison, this.recovery, this.pdfFolder].map((source) => source.subscribe(listener));
    return () => {
      this.listeners.delete(listener);
      stops.forEach((s) => s());
    };
  }

  // The window's edit runner says whether an edit of the shown picture runs: nothing opens over it.
  lendEditState(running: () => boolean): void {
    this.editRunning = running;
  }

  // True, with the toast, when an edit runs and what was asked must wait for it.
  refusedWhileEditing(): boolean {
    if (!this.editRunning()) return false;
    this.notifications.notify('edit', tKey('Finish or cancel the current edit first'));
    return true;
  }

  // Several paths become a listing of their own, browsed like a folder.
  async openPaths(paths: readonly string[]): Promise<void> {
    if (paths.length === 1) await this.openPath(paths[0]);
    if (paths.length <= 1 || this.refusedWhileEditing()) return;
    const generation = this.workspace.beginNavigation();
    this.setState(true, null);
    const sort = readSort();
    let listing: FolderListing;
    try {
      listing = (await this.calls.listPaths([...paths], sort.key)) as unknown as FolderListing;
    } catch (caught) {
      if (this.workspace.isLatest(generation)) {
        this.reportError(caught, () => [{ text: tKey('The {n} chosen files could not be opened.'), values: { n: paths.length } }]);
      }
      return;
    }
    if (this.workspace.isLatest(generation)) await this.showListing(arranged(listing, sort), paths);
  }

  async openPath(path: string): Promise<void> {
    if (this.refusedWhileEditing()) return;
    if (isPdfPath(path)) return this.pdfs.open(path);
    return isLayeredPath(path) ? this.openLayered(path) : this.openFileOrFolder(path);
  }

  // A PDF's page pictures, in page order by their names, as the window's listing: opened at the first
  // page, or listed again around the shown page while more pages come.
  private async listPdfPages(paths: readonly string[], show: boolean): Promise<FolderListing | null> {
    let listing: FolderListing;
    try {
      listing = (await this.calls.listPaths([...paths], 'name')) as unknown as FolderListing;
    } catch (caught) {
      this.reportError(caught);
      return null;
    }
    const byName = arranged(listing, { key: 'name', descending: false });
    if (show) return (await this.showListing(byName, paths)) ? listing : null;
    const path = this.workspace.current?.path;
    const index = typeof path === 'string' ? indexOfPath(listing, path) : null;
    this.workspace.setBrowsing({ ...this.workspace.browsing, ...byName, index, virtualBase: paths });
    return listing;
  }

  private async openFileOrFolder(path: string): Promise<void> {
    const generation = this.workspace.beginNavigation();
    this.setState(true, null);
    const sort = readSort();
    // A file in a folder that cannot be listed (no read permission on the folder) still opens: the image
    // engine then has the say, and its error is the first one reported.
    const listed = await this.calls.listFolder(path, sort.key).then(
      (listing) => ({ listing: listing as unknown as FolderListing, failure: null }),
      (failure: unknown) => ({ listing: null, failure }),
    );
    if (!this.workspace.isLatest(generation)) return;
    const { listing } = listed;
    if (listing && isFolderListing(path, listing)) {
      if (listing.entries.length === 0) {
        this.setState(false, { code: 'invalid', message: 'No supported images in that folder.' });
        return;
      }
      const shown = arranged(listing, sort);
      if ((await this.showListing(shown, null)) && this.workspace.browsing.listing === shown.listing) {
        void this.calls.recentAdd(listing.folder, { fileType: 'folder' }).catch(() => undefined);
      }
      return;
    }
    const opened = await this.openPicture(path, generation);
    if (typeof opened === 'string') return;
    if (!listing) {
      this.reportError(listed.failure, () => [{ text: tKey('The folder of “{name}” could not be listed.'), values: { name: fileNameOf(opened) } }]);
      return;
    }
    const shown = arranged(listing, sort);
    const index = shown.listing.selectedIndex ?? indexOfPath(shown.listing, String(opened.path ?? path));
    this.workspace.setBrowsing({ ...this.workspace.browsing, ...shown, index, virtualBase: null });
    this.preloadAround(index);
  }

  private shownPath(): string | null {
    const path = this.workspace.current?.path;
    return typeof path === 'string' ? path : null;
  }

  // A step through the listing (filmstrip, grid, arrow keys).
  async openEntry(index: number): Promise<Opened> {
    const browsing = this.workspace.browsing;
    const entry = entryAt(browsing, index);
    if (!entry) return 'failed';
    if (isPdfPath(entry.path)) {
      await this.pdfs.open(entry.path, 0, { ...browsing, index });
      return this.pdfFolder.context?.pdf === entry.path ? 'shown' : 'failed';
    }
    const generation = this.workspace.beginNavigation();
    this.workspace.setBrowsing({ ...browsing, index });
    this.setState(true, null);
    const opened = await this.openPicture(entry.path, generation);
    if (opened === 'stale') return opened;
    const now = this.workspace.browsing;
    if (opened === 'failed') {
      // The strip marks what is shown, not what was asked for.
      const current = this.workspace.current;
      if (now.listing === browsing.listing && now.listing) {
        this.workspace.setBrowsing({ ...now, index: current ? indexOfPath(now.listing, String(current.path ?? '')) : null });
      }
      return opened;
    }
    if (now.listing === browsing.listing) this.preloadAround(index);
    return 'shown';
  }

  // An entry of the folder a PDF was opened from, while its pages are the window's listing: the PDF's
  // own entry opens or closes its page strip; another one leaves the PDF for the folder, and when it
  // cannot be opened the pages are listed again.
  async openFolderEntry(index: number): Promise<Opened> {
    const context = this.pdfFolder.context;
    if (!context) return this.openEntry(index);
    if (index === context.parent.index) {
      if (hasPageStrip(context)) this.pdfFolder.setStripOpen(!context.stripOpen);
      return 'shown';
    }
    const pages = this.workspace.browsing;
    this.workspace.setBrowsing({ ...context.parent, filmstrip: pages.filmstrip });
    const opened = await this.openEntry(index);
    if (opened === 'failed' && this.workspace.browsing.listing === context.parent.listing) this.workspace.setBrowsing(pages);
    return opened;
  }

  // What the grid and the left and right keys browse: the folder around a PDF opened from it while
  // its page strip is closed, else the window's listing.
  get browsed(): Browsing {
    return browsedListing(this.workspace.browsing, this.pdfFolder.context);
  }

  openBrowsed(index: number): Promise<Opened> {
    const context = this.pdfFolder.context;
    return context && this.browsed === context.parent ? this.openFolderEntry(index) : this.openEntry(index);
  }

  showFilmstrip(shown: boolean): void {
    this.workspace.setBrowsing({ ...this.workspace.browsing, filmstrip: shown });
  }

  // A new listing opens at its first entry; when that fails the window keeps browsing what it had.
  private async showListing(shown: Arranged, virtualBase: readonly string[] | null): Promise<boolean> {
    const old = this.workspace.browsing;
    const { listing } = shown;
    this.workspace.setBrowsing({ ...shown, index: null, filmstrip: true, virtualBase });
    const opened = await this.openEntry(0);
    if (opened === 'failed' && this.workspace.browsing.listing === listing) this.workspace.setBrowsing(old);
    return opened === 'shown';
  }

  // Opens, shows and remembers among the recent files one picture, unless a later open overtook it.
  // Videos and animations: the media view decides, by the core's probe, whether the file shows as a picture.
  attachMedia(media: MediaWindow): void {
    this.media = media;
    this.workspace.lendMediaKinds((path) => {
      const kind = media.infoOf(path)?.kind;
      return typeof kind === 'string' ? kind : null;
    });
  }

  private async openPicture(path: string, generation: number): Promise<ImageSummary | Exclude<Opened, 'shown'>> {
    const started = this.now();
    if (this.media) {
      const opening = await this.media.open(path).catch((caught: unknown) => ({ caught }));
      if (!this.workspace.isLatest(generation)) return 'stale';
      if (typeof opening === 'object') {
        this.reportError(opening.caught, (error) => notOpenedSentence(fileNameOf({ path }), error));
        return 'failed';
      }
      if (opening === 'plain') {
        this.setState(false, this.error);
        return { path };
      }
    }
    let summary: ImageSummary;
    try {
      summary = await this.calls.openImage(path);
    } catch (caught) {
      if (!this.workspace.isLatest(generation)) return 'stale';
      this.reportError(caught, (error) => notOpenedSentence(fileNameOf({ path }), error));
      return 'failed';
    }
    if (!this.workspace.isLatest(generation)) {
      const docId = docIdOf(summary);
      if (docId !== null) this.workspace.discard(docId);
      return 'stale';
    }
    const shown = await this.showFile(summary, path, started);
    if (!this.workspace.isLatest(generation)) return 'stale';
    this.setState(false, this.error);
    if (!shown) return 'failed';
    this.media?.closePlain();
    this.media?.fileUnder(path, String(summary.path ?? path));
    this.addRecent(summary);
    return summary;
  }

  private addRecent(summary: ImageSummary): void {
    const entry = recentEntryOf(summary, this.workspace.documentPath(keyOf(summary)));
    if (entry) void this.calls.recentAdd(entry.path, entry.facts).catch(() => undefined);
  }

  // A file the user starts changing is one they work on: it moves up the recent files once.
  private recentOnFirstChange(): void {
    const current = this.workspace.current;
    if (!current || this.dirtiedOnce.has(keyOf(current))) return;
    if (!this.workspace.dirtyDocuments().some((doc) => doc.key === keyOf(current))) return;
    this.dirtiedOnce.add(keyOf(current));
    this.addRecent(current);
  }

  // A layered document opens as its picture, with its annotations editable and counted as saved.
  private async openLayered(path: string): Promise<void> {
    if (this.writes > 0) {
      this.notifications.notify('edit', t('“{name}” was not opened', { name: fileNameOf({ path }) }), tKey('A save or an edit is still running. Open it again when it is done.'));
      return;
    }
    const generation = this.workspace.beginNavigation();
    this.setState(true, null);
    let opened: OpenedDocument | null;
    try {
      opened = openedDocument(await this.calls.openDocument(path));
    } catch (caught) {
      if (this.workspace.isLatest(generation)) this.reportError(caught, (error) => notOpenedSentence(fileNameOf({ path }), error));
      return;
    }
    if (!this.workspace.isLatest(generation)) return;
    if (!opened) {
      this.reportError({ code: 'invalid', message: `${path}: the document's answer is not readable` },
        (error) => notOpenedSentence(fileNameOf({ path }), error));
      return;
    }
    this.workspace.seedSaved(opened.sourcePath, opened.annotations, opened.crop);
    this.workspace.setOpenedDocument(opened.sourcePath, path);
    if (opened.unreadable > 0) {
      this.notifications.notify('app', `${opened.unreadable} annotations of “${fileNameOf({ path })}” could not be read`,
        tKey('They were left out; the others can be edited.'));
    }
    // The stored picture opens as a picture whatever its name says: a document naming another document
    // as its picture must not send the window from one to the next.
    await this.openFileOrFolder(opened.sourcePath);
  }

  private preloadAround(index: number | null): void {
    const listing = this.workspace.browsing.listing;
    if (!listing || index === null) return;
    const paths = neighbourPaths(listing, index);
    if (paths.length > 0) void this.calls.preloadImages(paths).catch(() => undefined);
  }

  // A capture, a pasted picture or a blank document: the workspace it replaces can be brought back.
  async showReplacing(summary: ImageSummary, origin: Origin): Promise<boolean> {
    const dropped = this.workspace.dirtyDroppedByReplacement();
    if (dropped.length > 0 && (await this.dialogs.ask(discardQuestion(dropped))) !== 'discard') {
      const docId = docIdOf(summary);
      if (docId !== null) this.workspace.discard(docId);
      this.notifications.notify('capture', tKey('Image discarded'), tKey('The current image was kept.'));
      return false;
    }
    this.workspace.show(summary, { origin, replace: true });
    this.setState(this.loading, null);
    return true;
  }

  closeImage(): void {
    if (this.comparison.pair) {
      this.comparison.close();
      return;
    }
    const current = this.workspace.current;
    if (!current) {
      void this.closeWindow();
      return;
    }
    this.workspace.close();
    void this.recovery.reset();
    this.forgetLastOpened();
    this.notifications.notify('edit', `Closed “${fileNameOf(current)}”`, `Press ${undoKeys()} to bring it back.`, {
      label: tKey('Undo'),
      run: () => this.workspace.undoReplacement(),
    });
  }

  // The picture the record names opens again with what was drawn on it; a layered document brings its own.
  async reopenLast(): Promise<void> {
    const record = this.lastOpened.resumable;
    if (!record) return;
    // A PDF page's work belongs to that page, not to the PDF's path.
    const seeded = !isLayeredPath(record.path) && record.page === undefined && (record.annotations.length > 0 || record.crop !== null);
    if (seeded) this.workspace.seed(record.path, record.annotations, record.crop);
    await this.openPath(record.path);
    // Work that found no picture to sit on would only hold the quit guard.
    if (seeded && this.workspace.current?.path !== record.path) this.workspace.forget(record.path);
  }

  // Clearing the recent files and closing the image end the resume offer.
  forgetLastOpened(): void {
    this.lastOpened.forget();
    this.setState(this.loading, this.error);
  }

  private async offerLastOpened(): Promise<void> {
    await this.lastOpened.readAtStart((path) => this.calls.fileStat(path));
    // A path that arrived meanwhile is what the record is about now.
    if (this.workspace.current) this.recordShown();
    else if (this.lastOpened.resumable) this.setState(this.loading, this.error);
  }

  private recordShown(): void {
    const current = this.workspace.current;
    if (current) this.lastOpened.noteShown(recordOfShown(current, this.workspace.history, this.workspace.documentPath(keyOf(current))));
  }

  async closeWindow(): Promise<void> {
    if (await this.consentToClose()) await this.calls.closeWindow().catch((caught) => this.reportError(caught));
  }

  // A write to the core starts (true) or ends (false): the window refuses other work until all are over.
  setBusy(busy: boolean): void {
    this.writes = Math.max(0, this.writes + (busy ? 1 : -1));
    this.setState(this.loading, this.error);
  }

  // The same for a write that ends in any way: busy until it is over, whatever its outcome.
  async whileBusy<T>(work: () => Promise<T>): Promise<T> {
    this.setBusy(true);
    try {
      return await work();
    } finally {
      this.setBusy(false);
    }
  }

  lendSave(save: () => Promise<void>): void {
    this.saveShown = save;
  }

  dismissError(): void {
    this.setState(this.loading, null);
  }

  // The toast names the code and gives the message; the banner says it in the sentence `tell` makes of
  // it, when the caller knows what the failure means to the user, with the error behind it.
  reportError(caught: unknown, tell?: (error: CommandError) => SentencePiece[]): void {
    const error = normaliseError(caught);
    this.notifications.notify('error', error.code, error.message);
    this.setState(false, tell ? { ...error, sentence: tell(error) } : error);
  }

  // With the user's consent the work goes, also the copy kept for a crash.
  private async consentToClose(): Promise<boolean> {
    if (!(await this.mayCloseWindow())) return false;
    await this.recovery.letGo();
    return true;
  }

  // Only the shown document can be saved from here; work on several is discarded or kept as a whole.
  private async mayCloseWindow(): Promise<boolean> {
    const dirty = this.workspace.dirtyDocuments();
    if (dirty.length === 0) return true;
    const current = this.workspace.current;
    if (dirty.length === 1 && current && dirty[0].key === keyOf(current)) {
      return this.askToSave(dirty[0], 'Your changes will be lost if you don’t save them.');
    }
    return (await this.dialogs.ask(discardQuestion(dirty))) === 'discard';
  }

  // Whether the work may go: the user let it go, or it was saved. A save that failed or was
  // abandoned leaves the document dirty, and the work stays.
  private async askToSave(document: DirtyDocument, message: string): Promise<boolean> {
    const answer = await this.dialogs.ask(saveQuestion(document.name, message));
    if (answer !== 'save') return answer === 'dontSave';
    await this.saveShown();
    return !this.workspace.dirtyDocuments().some((d) => d.key === document.key);
  }

  private async quitRequested(unsaved: number): Promise<void> {
    const answer = await this.dialogs.ask({
      title: unsaved === 1 ? tKey('Quit and discard unsaved changes in {n} image?') : tKey('Quit and discard unsaved changes in {n} images?'),
      message: tKey('Your changes will be lost.'),
      values: { n: unsaved },
      buttons: [
        { id: 'cancel', label: tKey('Cancel'), kind: 'primary' },
        { id: 'quit', label: tKey('Quit'), kind: 'danger' },
      ],
      cancelId: 'cancel',
    });
    if (answer === 'quit') await this.calls.confirmQuit().catch((caught) => this.reportError(caught));
  }

  // Restored files browse as a listing of their own, with no entry shown unless `open` names one.
  async browseRestored(paths: readonly string[], open: string | null): Promise<void> {
    const generation = this.workspace.beginNavigation();
    const sort = readSort();
    let listing: FolderListing;
    try {
      listing = (await this.calls.listPaths([...paths], sort.key)) as unknown as FolderListing;
    } catch (caught) {
      if (this.workspace.isLatest(generation)) this.reportError(caught);
      return;
    }
    if (!this.workspace.isLatest(generation)) return;
    const shown = arranged(listing, sort);
    this.workspace.setBrowsing({ ...shown, index: null, filmstrip: true, virtualBase: paths });
    const index = open === null ? null : indexOfPath(shown.listing, open);
    if (index !== null) await this.openEntry(index);
  }

  // A picture already in the store (a restored one) shown like any opened document.
  async showDocument(summary: ImageSummary): Promise<boolean> {
    return this.showFile(summary, keyOf(summary), this.now());
  }

  // A picture without a file is lost when another path takes its place: the user decides.
  private async showFile(summary: ImageSummary, path: string, started: number): Promise<boolean> {
    const unsaved = this.workspace.unsavedOriginBefore(String(summary.path ?? path));
    const current = this.workspace.current;
    if (unsaved && current) {
      // The open has loaded its picture; the save the user may choose must not find the window busy.
      this.setState(false, this.error);
      const message = 'This image has no file yet. It is lost if you don’t save it.';
      if (!(await this.askToSave({ key: keyOf(current), name: unsaved.fileName }, message))) {
        const docId = docIdOf(summary);
        if (docId !== null) this.workspace.discard(docId);
        return false;
      }
    }
    this.openMs = this.now() - started;
    this.workspace.show(summary);
    return true;
  }

  private setState(loading: boolean, error: ReportedError | null): void {
    this.loading = loading;
    this.busy = loading || this.writes > 0;
    this.error = error;
    for (const listener of this.listeners) listener();
  }
}
