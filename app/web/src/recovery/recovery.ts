// Crash recovery in a document window: its own session kept up to date with its unsaved work, and the
// sessions that ended processes left behind, offered once at start and brought back or let go on
// request. Restored pictures without a file beyond the first wait to be shown one by one.

import type { Backend } from '../backend/client';
import type { ImageSummary } from '../backend/records';
import { historyOf } from '../annotate/editor/history';
import { toSnapshot } from '../annotate/editor/snapshot';
import type { StartSession } from '../browse/startRows';
import { t } from '../i18n';
import type { HistorySnapshot } from '../main/dirty';
import { NO_BROWSING } from '../main/listing';
import { keyOf, type Workspace } from '../main/workspace';
import type { Notifications } from '../notify/notifications';
import { Autosave, type AutosaveCalls, type Timers } from './autosave';
import { fileFactsOf, recoveryItem, type FileFacts } from './recoveryItems';
import { layoutOf, planItem, readRecovered, type RecoveredItem, type RestoredWork, type SkipPlan } from './restorePlan';
import { readSessions } from './sessions';
import { tKey } from '../i18n/tKey';

export type RecoveryCalls = AutosaveCalls & Pick<Backend, 'recoveryList' | 'recoveryRestore' | 'fileStat'>;

// What the window lends: its workspace and notifications, and the ways it opens and shows documents.
export interface RecoveryHost {
  readonly workspace: Workspace;
  readonly notifications: Notifications;
  reportError(caught: unknown): void;
  openPath(path: string): Promise<void>;
  // The restored files as a listing of their own, showing `open` when given.
  browseRestored(paths: readonly string[], open: string | null): Promise<void>;
  // Shows a picture as any opened document, asking first when unsaved work would be lost.
  showDocument(summary: ImageSummary): Promise<boolean>;
}

const attempt = <T>(call: () => Promise<T>): Promise<T> => Promise.resolve().then(call);

const snapshotOf = ({ annotations, crop, image }: RestoredWork): HistorySnapshot => toSnapshot(historyOf({ list: annotations, crop, image }));

const skippedNames = (skipped: readonly SkipPlan[]): string =>
  skipped.map((s) => t('{name} ({reason})', { name: s.fileName, reason: t(s.reason) })).join(', ');

export class Recovery {
  sessions: readonly StartSession[] = [];
  // Restored pictures without a file, to be shown one by one.
  waiting: readonly ImageSummary[] = [];
  // Sessions restored while pictures still wait: they go once the last one is shown.
  private kept: string[] = [];
  private running = 0;
  private listed = false;
  private readonly autosave: Autosave;
  // Path → the file's facts when it was shown, so that a restore can tell a file changed meanwhile.
  private readonly facts = new Map<string, FileFacts>();
  private seen: { current: ImageSummary | null; history: HistorySnapshot | null; dirty: number } = { current: null, history: null, dirty: 0 };
  private readonly listeners = new Set<() => void>();

  constructor(private readonly host: RecoveryHost, private readonly calls: RecoveryCalls, timers?: Timers) {
    this.autosave = new Autosave(calls, () => this.items(), timers);
    host.workspace.subscribe(() => this.workspaceChanged());
  }

  // A restore or a discard runs: the others wait.
  get restoring(): boolean {
    return this.running > 0;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  blurred(): void {
    this.autosave.blurred();
  }

  // Once per page, in the window that offers them.
  async listAtStart(): Promise<void> {
    if (this.listed) return;
    this.listed = true;
    const sessions = readSessions(await attempt(() => this.calls.recoveryList()).catch(() => []));
    if (sessions.length === 0) return;
    this.sessions = sessions;
    this.changed();
  }

  async restore(ids: readonly string[]): Promise<void> {
    if (this.restoring || ids.length === 0) return;
    await this.whileRunning(async () => {
      try {
        const answers = await Promise.all(ids.map((id) => this.calls.recoveryRestore(id)));
        await this.bringBack(ids, answers.flatMap(readRecovered));
      } catch (caught) {
        this.host.reportError(caught);
      }
    });
  }

  async discard(ids: readonly string[]): Promise<void> {
    await this.whileRunning(async () => {
      await this.discardSessions(ids);
      this.leaveList(ids);
    });
  }

  async showNext(): Promise<void> {
    const [next, ...rest] = this.waiting;
    if (!next) return;
    this.waiting = rest;
    this.changed();
    if (!(await this.host.showDocument(next))) {
      this.waiting = [next, ...this.waiting];
      this.changed();
      return;
    }
    if (this.waiting.length === 0) await this.discardKept();
  }

  // The image was closed: the pictures still waiting are let go. The closed work stays in the session,
  // written at once, for as long as Undo can bring it back: a crash before then must not lose it. It
  // leaves the session when a later replacement drops it for good.
  async reset(): Promise<void> {
    this.waiting = [];
    this.changed();
    await Promise.all([this.autosave.save(), this.discardKept()]);
  }

  // The window closes with the user's consent: nothing it held is kept for a later start.
  async letGo(): Promise<void> {
    await Promise.all([this.autosave.discard(), this.discardKept()]);
  }

  private async bringBack(ids: readonly string[], items: RecoveredItem[]): Promise<void> {
    const files = await this.existingFiles(items);
    const layout = layoutOf(items.map((item) => planItem(item, (path) => files.has(path))));
    const { notifications, workspace } = this.host;
    const skipped = skippedNames(layout.skipped);
    const { first } = layout;
    if (!first) {
      notifications.notify('error', t('Nothing could be restored'), skipped);
      this.leaveList(ids);
      return;
    }
    for (const file of layout.files) workspace.storeHistory(file.sourcePath, snapshotOf(file.work));
    for (const { picture, work, prefix, fileName } of layout.origins) {
      workspace.storeHistory(keyOf(picture), snapshotOf(work), workspace.newOrigin(prefix, picture.docId as number, fileName));
    }
    workspace.beginNavigation();
    const firstFile = first.kind === 'file' ? first.sourcePath : null;
    if (layout.listing) await this.host.browseRestored(layout.files.map((f) => f.sourcePath), firstFile);
    else if (firstFile !== null) await this.host.openPath(firstFile);
    // The first restorable item, when it has no file, is the first of the origins: it shows, the others wait.
    if (first.kind === 'origin') {
      if (layout.files.length === 0) workspace.setBrowsing(NO_BROWSING);
      await this.host.showDocument(first.picture);
    }
    const waiting = layout.origins.slice(first.kind === 'origin' ? 1 : 0).map((o) => o.picture);
    for (const file of layout.files.filter((f) => f.sourceChanged)) {
      notifications.notify('file-change', t('“{name}” changed on disk since the snapshot', { name: file.fileName }),
        tKey('Your annotations were restored on top of the current file.'));
    }
    if (waiting.length > 0) {
      this.waiting = [...this.waiting, ...waiting];
      this.kept.push(...ids);
    } else {
      await this.discardSessions(ids);
    }
    const n = layout.files.length + layout.origins.length;
    notifications.notify('file-change', t(n === 1 ? 'Restored {n} image' : 'Restored {n} images', { n }),
      skipped === '' ? undefined : t('Skipped: {names}', { names: skipped }));
    this.leaveList(ids);
  }

  // The source paths that are still files (not folders, not gone).
  private async existingFiles(items: readonly RecoveredItem[]): Promise<Set<string>> {
    const paths = [...new Set(items.flatMap((item) => (item.sourcePath === null ? [] : [item.sourcePath])))];
    const found = await Promise.all(paths.map((path) =>
      attempt(() => this.calls.fileStat(path)).then((answer) => fileFactsOf(answer) !== null, () => false)));
    return new Set(paths.filter((_, index) => found[index]));
  }

  private items() {
    return this.host.workspace.dirtyWork().map((work) => recoveryItem(work, this.facts.get(work.key)));
  }

  private workspaceChanged(): void {
    const { workspace } = this.host;
    const { current, history } = workspace;
    const dirty = workspace.dirtyDocuments().length;
    if (current === this.seen.current && history === this.seen.history && dirty === this.seen.dirty) return;
    if (current !== this.seen.current && current) this.noteFacts(keyOf(current));
    this.seen = { current, history, dirty };
    this.autosave.changed(dirty);
  }

  private noteFacts(path: string): void {
    void attempt(() => this.calls.fileStat(path)).then((answer) => {
      const facts = fileFactsOf(answer);
      if (facts) this.facts.set(path, facts);
    }, () => undefined);
  }

  private async discardSessions(ids: readonly string[]): Promise<void> {
    await Promise.all(ids.map((id) => attempt(() => this.calls.recoveryDiscard(id)).catch(() => undefined)));
  }

  private async discardKept(): Promise<void> {
    const kept = this.kept;
    this.kept = [];
    await this.discardSessions(kept);
  }

  private leaveList(ids: readonly string[]): void {
    this.sessions = this.sessions.filter((s) => !ids.includes(s.id));
    this.changed();
  }

  private async whileRunning(work: () => Promise<void>): Promise<void> {
    this.running += 1;
    this.changed();
    try {
      await work();
    } finally {
      this.running -= 1;
      this.changed();
    }
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}
