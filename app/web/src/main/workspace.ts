// The workspace of one document window: the shown picture and its history, the histories, baselines and
// origins of everything opened in the window, and the workspaces that captures, pastes and closes
// replaced (so that they can be brought back), and the folder listing it browses. It keeps the dirty
// count the native quit guard needs.
// No view code: the window's components read it and subscribe to it.

import type { Annotation, ImageSummary, Rect } from '../backend/records';
import type { ExportOptions } from '../documents/exportSheet';
import { EMPTY_HISTORY, historyDocIds, isDirty, worthKeeping, type Baseline, type HistorySnapshot, type SavedState } from './dirty';
import { NO_BROWSING, normalisePath, type Browsing } from './listing';

// A picture without a file of its own: a capture, a pasted picture or a blank document.
export interface Origin {
  key: string;
  docId: number;
  fileName: string;
}

// The file a document was last saved or exported to, as it was right after the write.
export interface LastExport {
  path: string;
  size: number;
  modifiedMs: number | null;
  options: ExportOptions;
}

export interface WorkspaceHost {
  closeImage(docId: number): void;
  setWindowDirty(count: number): void;
  now(): number;
}

interface Contents {
  current: ImageSummary | null;
  history: HistorySnapshot;
  histories: Map<string, HistorySnapshot>;
  baselines: Map<string, Baseline>;
  origins: Map<string, Origin>;
  // docId of a picture made by an edit → when it was last seen referenced (0: never).
  derived: Map<number, number>;
  browsing: Browsing;
  lastExports: Map<string, LastExport>;
  // Document key → the layered document it was saved to or opened from.
  documentPaths: Map<string, string>;
  // Keys whose picture is the core's copy of what a layered document holds, not a file of the user's.
  documentCopies: Set<string>;
}

interface Replacement {
  contents: Contents;
  // The picture that took its place; null when the workspace was closed.
  replacedBy: number | null;
}

export interface DirtyDocument {
  key: string;
  name: string;
}

export const REPLACEMENTS_KEPT = 6;
// How long the disk watcher takes a change of a file the window wrote for the window's own.
export const OWN_WRITE_MS = 3000;
export const DERIVED_GRACE_MS = 30_000;

const empty = (): Contents => ({
  current: null,
  history: EMPTY_HISTORY,
  histories: new Map(),
  baselines: new Map(),
  origins: new Map(),
  derived: new Map(),
  browsing: NO_BROWSING,
  lastExports: new Map(),
  documentPaths: new Map(),
  documentCopies: new Set(),
});

const copy = (c: Contents): Contents => ({
  ...c,
  histories: new Map(c.histories),
  baselines: new Map(c.baselines),
  origins: new Map(c.origins),
  derived: new Map(c.derived),
  lastExports: new Map(c.lastExports),
  documentPaths: new Map(c.documentPaths),
  documentCopies: new Set(c.documentCopies),
});

export const docIdOf = (summary: ImageSummary | null): number | null =>
  summary && typeof summary.docId === 'number' ? summary.docId : null;
export const keyOf = (summary: ImageSummary): string => String(summary.path ?? '');
export const fileNameOf = (summary: ImageSummary): string =>
  typeof summary.fileName === 'string' ? summary.fileName : keyOf(summary).replace(/\/+$/, '').split('/').pop() ?? '';

// A dirty document as a crash must keep it: what it holds, and its origin when it has no file.
export interface DirtyWork extends DirtyDocument {
  state: SavedState;
  origin: Origin | null;
}

function dirtyOf(c: Contents): DirtyWork[] {
  const work = (key: string, history: HistorySnapshot, name: string): DirtyWork => {
    const { annotations, crop, editedDocId } = history;
    return { key, name, state: { annotations, crop, editedDocId }, origin: c.origins.get(key) ?? null };
  };
  const dirty: DirtyWork[] = [];
  if (c.current && isDirty(c.history, c.baselines.get(keyOf(c.current)))) {
    const key = keyOf(c.current);
    dirty.push(work(key, c.history, c.origins.get(key)?.fileName ?? fileNameOf(c.current)));
  }
  for (const [key, history] of c.histories) {
    if (isDirty(history, c.baselines.get(key))) dirty.push(work(key, history, c.origins.get(key)?.fileName ?? key.split('/').pop() ?? key));
  }
  return dirty;
}

const named = ({ key, name }: DirtyDocument): DirtyDocument => ({ key, name });

function docIdsOf(c: Contents): number[] {
  const ids = [docIdOf(c.current), ...historyDocIds(c.history)];
  for (const history of c.histories.values()) ids.push(...historyDocIds(history));
  for (const origin of c.origins.values()) ids.push(origin.docId);
  return ids.filter((id): id is number => id !== null);
}

export class Workspace {
  private live: Contents = empty();
  private replacements: Replacement[] = [];
  private generation = 0;
  private originCount = 0;
  private reportedDirty = -1;
  private dirtyNow: { work: DirtyWork[]; documents: DirtyDocument[] } | null = null;
  private readonly listeners = new Set<() => void>();
  // Normalised path → when the window last wrote it.
  private readonly written = new Map<string, number>();

  // The window's media view knows which opened files are animations or videos; their pictures are frames.
  private mediaKindOf: (path: string) => string | null = () => null;

  constructor(private readonly host: WorkspaceHost) {}

  lendMediaKinds(lookup: (path: string) => string | null): void {
    this.mediaKindOf = lookup;
  }

  // "video" or "animated" for a picture of a file the media view prepared, else null.
  mediaKind(summary: ImageSummary | null): string | null {
    return summary && typeof summary.path === 'string' ? this.mediaKindOf(summary.path) : null;
  }

  get current(): ImageSummary | null {
    return this.live.current;
  }

  get history(): HistorySnapshot {
    return this.live.history;
  }

  get browsing(): Browsing {
    return this.live.browsing;
  }

  setBrowsing(browsing: Browsing): void {
    this.live.browsing = browsing;
    this.changed();
  }

  // The documents this window holds work on: every stored history, and the shown one when it has annotations.
  annotatedPaths(): Set<string> {
    const paths = new Set(this.live.histories.keys());
    if (this.live.current && this.live.history.annotations.length > 0) paths.add(keyOf(this.live.current));
    return paths;
  }

  // Marked as a write begins and again as it ends, so that a long write's reports are covered too.
  noteWrite(path: string): void {
    this.written.set(normalisePath(path), this.host.now());
  }

  wroteRecently(path: string): boolean {
    const at = this.written.get(normalisePath(path));
    return at !== undefined && this.host.now() - at <= OWN_WRITE_MS;
  }

  get replacementCount(): number {
    return this.replacements.length;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Every open, listing step and reload takes a new number; answers for older ones are stale.
  beginNavigation(): number {
    this.generation += 1;
    return this.generation;
  }

  get latestNavigation(): number {
    return this.generation;
  }

  isLatest(generation: number): boolean {
    return generation === this.generation;
  }

  // A picture whose open was overtaken: closed unless something still holds it.
  discard(docId: number): void {
    if (!this.isReferenced(docId)) this.host.closeImage(docId);
  }

  newOrigin(kind: 'capture' | 'clipboard' | 'recovered', docId: number, fileName: string): Origin {
    this.originCount += 1;
    return { key: `${kind}:${this.originCount}`, docId, fileName };
  }

  // The editor's report of the shown document's history.
  setHistory(history: HistorySnapshot): void {
    this.live.history = history;
    this.changed();
  }

  // After a save: what its file now holds, which is what the document held when the save took it.
  markSaved(key: string, written: SavedState = this.stateOf(key)): void {
    this.live.baselines.set(key, written);
    this.changed();
  }

  // What the document holds now, shown or not.
  stateOf(key: string): SavedState {
    const { annotations, crop, editedDocId } = this.live.current && keyOf(this.live.current) === key
      ? this.live.history
      : this.live.histories.get(key) ?? EMPTY_HISTORY;
    return { annotations, crop, editedDocId };
  }

  // Whether the document still holds `state`: nothing was added, moved, cropped or edited since.
  stillHolds(key: string, state: SavedState): boolean {
    return !isDirty({ ...EMPTY_HISTORY, ...this.stateOf(key) }, state);
  }

  lastExport(key: string): LastExport | null {
    return this.live.lastExports.get(key) ?? null;
  }

  setLastExport(key: string, written: LastExport): void {
    this.live.lastExports.set(key, written);
  }

  documentPath(key: string): string | null {
    return this.live.documentPaths.get(key) ?? null;
  }

  setDocumentPath(key: string, path: string): void {
    this.live.documentPaths.set(key, path);
  }

  // The picture was opened from the layered document at `path`: saves place their files beside it.
  setOpenedDocument(key: string, path: string): void {
    this.live.documentPaths.set(key, path);
    this.live.documentCopies.add(key);
  }

  isDocumentCopy(key: string): boolean {
    return this.live.documentCopies.has(key);
  }

  // The name the user knows the shown picture by: a layered document's own, not its picture's copy.
  nameOf(summary: ImageSummary): string {
    const key = keyOf(summary);
    const document = this.isDocumentCopy(key) ? this.documentPath(key) : null;
    return fileNameOf(document === null ? summary : { path: document });
  }

  // The annotations and crop a layered document holds, as if the user had left that document with
  // them saved: showing its picture brings them back editable and clean.
  seedSaved(key: string, annotations: readonly Annotation[], crop: Rect | null): void {
    this.live.baselines.set(key, { annotations, crop, editedDocId: null });
    this.seed(key, annotations, crop);
  }

  // Annotations and a crop the document's file does not hold (work carried over from an earlier run):
  // showing its picture brings them back editable, as unsaved changes.
  seed(key: string, annotations: readonly Annotation[], crop: Rect | null): void {
    this.live.histories.set(key, { annotations, crop, editedDocId: null, undo: [], redo: [] });
    this.changed();
  }

  // Work brought back from an earlier run, shown when its document is; a picture without a file comes
  // back with its origin, unsaved.
  storeHistory(key: string, history: HistorySnapshot, origin?: Origin): void {
    this.live.histories.set(key, history);
    if (origin) {
      this.live.origins.set(key, origin);
      this.live.baselines.set(key, 'unsaved');
    }
    this.changed();
  }

  // The document's file now holds its annotations as pixels: nothing of its history is left to keep.
  forget(key: string): void {
    this.live.histories.delete(key);
    this.live.baselines.delete(key);
    if (this.live.current && keyOf(this.live.current) === key) this.live.history = EMPTY_HISTORY;
    this.changed();
  }

  // The shown picture when it has no file, holds changes, and would be lost by showing `path`.
  unsavedOriginBefore(path: string): Origin | null {
    const current = this.live.current;
    if (!current || keyOf(current) === path) return null;
    const origin = this.live.origins.get(keyOf(current));
    return origin && isDirty(this.live.history, this.live.baselines.get(keyOf(current))) ? origin : null;
  }

  // The dirty documents a further replacement would push off the bottom of the stack.
  dirtyDroppedByReplacement(): DirtyDocument[] {
    return this.replacements.length < REPLACEMENTS_KEPT ? [] : dirtyOf(this.replacements[0].contents).map(named);
  }

  show(summary: ImageSummary, options: { origin?: Origin; replace?: boolean } = {}): void {
    const previous = docIdOf(this.live.current);
    if (options.replace) this.push(docIdOf(summary));
    this.leaveCurrent(keyOf(summary));
    const key = keyOf(summary);
    if (options.origin) {
      this.live.origins.set(key, options.origin);
      this.live.baselines.set(key, 'unsaved');
    }
    this.live.current = summary;
    this.live.history = this.live.histories.get(key) ?? EMPTY_HISTORY;
    this.live.histories.delete(key);
    if (previous !== null && previous !== docIdOf(summary)) this.discard(previous);
    // A capture or a pasted picture belongs to no folder.
    if (options.replace) this.live.browsing = NO_BROWSING;
    this.changed();
  }

  // Closing the image: the workspace goes on the stack (so that it can come back) and starts empty.
  close(): void {
    if (!this.live.current) return;
    this.generation += 1;
    this.push(null);
    this.live = empty();
    this.changed();
  }

  // A replacing picture that was worked on (steps to undo or redo) is not thrown away by an undo.
  canUndoReplacement(): boolean {
    const top = this.replacements.at(-1);
    const { undo, redo } = this.live.history;
    if (!top || undo.length > 0 || redo.length > 0) return false;
    return top.replacedBy === null ? this.live.current === null : top.replacedBy === docIdOf(this.live.current);
  }

  undoReplacement(): boolean {
    if (!this.canUndoReplacement()) return false;
    const top = this.replacements.pop()!;
    const replacing = this.live;
    this.generation += 1;
    this.live = top.contents;
    const gone = docIdOf(replacing.current);
    if (gone !== null) this.discard(gone);
    this.changed();
    return true;
  }

  // The current document first, then the stored histories, then what replaced workspaces still hold:
  // a capture pushed aside with changes is not lost to the quit guard.
  // Kept until the next change: every render asks, and comparing each history with its baseline costs.
  dirtyDocuments(): readonly DirtyDocument[] {
    return this.dirty().documents;
  }

  // The same documents with what each holds: what a crash must not lose.
  dirtyWork(): readonly DirtyWork[] {
    return this.dirty().work;
  }

  private dirty(): { work: DirtyWork[]; documents: DirtyDocument[] } {
    if (this.dirtyNow) return this.dirtyNow;
    const seen = new Set<string>();
    const all = [this.live, ...[...this.replacements].reverse().map((r) => r.contents)].flatMap(dirtyOf);
    const work = all.filter((doc) => !seen.has(doc.key) && seen.add(doc.key));
    this.dirtyNow = { work, documents: work.map(named) };
    return this.dirtyNow;
  }

  isReferenced(docId: number): boolean {
    return [this.live, ...this.replacements.map((r) => r.contents)].some((c) => docIdsOf(c).includes(docId));
  }

  // A picture made by an edit: closed once nothing has referenced it for a while.
  registerDerived(docId: number): void {
    this.live.derived.set(docId, this.host.now());
  }

  sweepDerived(): void {
    const now = this.host.now();
    for (const [docId, stamp] of this.live.derived) {
      if (this.isReferenced(docId)) this.live.derived.set(docId, now);
      else if (stamp === 0 || now - stamp > DERIVED_GRACE_MS) {
        this.live.derived.delete(docId);
        this.host.closeImage(docId);
      }
    }
  }

  private leaveCurrent(shownKey: string): void {
    const current = this.live.current;
    if (!current) return;
    const key = keyOf(current);
    if (this.live.origins.has(key) && key !== shownKey) {
      this.live.histories.delete(key);
      this.live.baselines.delete(key);
      this.live.origins.delete(key);
    } else if (worthKeeping(this.live.history, this.live.baselines.get(key))) {
      this.live.histories.set(key, this.live.history);
    } else {
      this.live.histories.delete(key);
    }
  }

  private push(replacedBy: number | null): void {
    this.replacements.push({ contents: copy(this.live), replacedBy });
    if (this.replacements.length <= REPLACEMENTS_KEPT) return;
    const dropped = this.replacements.shift()!;
    for (const docId of new Set(docIdsOf(dropped.contents))) {
      if (docId !== replacedBy && !this.isReferenced(docId)) this.host.closeImage(docId);
    }
  }

  private changed(): void {
    this.dirtyNow = null;
    const count = this.dirtyDocuments().length;
    if (count !== this.reportedDirty) {
      this.reportedDirty = count;
      this.host.setWindowDirty(count);
    }
    for (const listener of this.listeners) listener();
  }

  // Sends the dirty count once at start, even when it is 0.
  start(): void {
    this.changed();
  }
}
