// Keeps the window in step with the disk: asks the core to watch the shown picture's file and the
// listed folder, and answers its "fs-change" reports. The window's own writes are not news; a burst of
// changes in the folder lists it once, after the burst.

import type { Backend } from '../backend/client';
import type { FsChange, ImageSummary } from '../backend/records';
import { replaceableFileOf } from '../documents/pictureKinds';
import { t } from '../i18n';
import { arranged, indexOfPath, normalisePath, type Browsing, type FolderListing } from '../main/listing';
import type { WindowController } from '../main/windowController';
import { fileNameOf, keyOf } from '../main/workspace';
import { DEFAULT_SORT } from './gridPrefs';
import { tKey } from '../i18n/tKey';

export const RELIST_DELAY_MS = 500;
export const CHANGED_TOAST_GAP_MS = 2000;

export type WatchCalls = Pick<Backend, 'watchPaths' | 'listFolder'>;

export interface Timers {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const parentOf = (path: string): string => path.slice(0, Math.max(0, path.lastIndexOf('/'))) || '/';

export class DiskWatch {
  private watching = '';
  private relistTimer: unknown = null;
  private readonly toldChanged = new Map<string, number>();

  constructor(private readonly controller: WindowController, private readonly calls: WatchCalls, private readonly timers: Timers) {}

  // The shown picture's own file and the listed folder (a listing of chosen paths has none).
  watchedPaths(): string[] {
    const { current, browsing } = this.controller.workspace;
    const file = this.fileOf(current);
    const folder = browsing.listing && browsing.virtualBase === null ? browsing.listing.folder : null;
    return [file, folder].filter((path): path is string => path !== null);
  }

  // Called after every change of the window: the core hears only of a different set of paths.
  follow(): void {
    const paths = this.watchedPaths();
    const key = JSON.stringify(paths);
    if (key === this.watching) return;
    this.watching = key;
    void this.calls.watchPaths(paths).catch(() => undefined);
  }

  take(change: FsChange): void {
    const path = normalisePath(String(change.path));
    const { workspace } = this.controller;
    if (workspace.wroteRecently(path)) return;
    const file = this.fileOf(workspace.current);
    if (file !== null && normalisePath(file) === path) this.fileChanged(file, change.kind);
    const { listing, virtualBase } = workspace.browsing;
    if (listing && virtualBase === null) {
      const folder = normalisePath(listing.folder);
      if (path === folder || parentOf(path) === folder) this.relistSoon();
    }
  }

  stop(): void {
    if (this.relistTimer !== null) this.timers.clearTimeout(this.relistTimer);
    this.relistTimer = null;
  }

  private fileOf(current: ImageSummary | null): string | null {
    return current ? replaceableFileOf(this.controller.workspace, current) : null;
  }

  private fileChanged(file: string, kind: FsChange['kind']): void {
    const { notifications } = this.controller;
    const name = fileNameOf({ path: file });
    if (kind === 'removed') {
      notifications.notify('file-change', t('“{name}” was moved or deleted', { name }), tKey('Your changes are kept until you close it.'));
      return;
    }
    const now = this.timers.now();
    const told = this.toldChanged.get(file);
    if (told !== undefined && now - told < CHANGED_TOAST_GAP_MS) return;
    this.toldChanged.set(file, now);
    notifications.notify('file-change', t('“{name}” changed on disk', { name }), tKey('Reload to see the new version. Your annotations are kept.'), {
      label: tKey('Reload'),
      run: () => this.reload(file),
    });
  }

  // The annotations stay: the window keeps each file's history while it shows it again.
  private reload(file: string): void {
    const { controller } = this;
    const current = controller.workspace.current;
    if (!current || controller.busy || normalisePath(keyOf(current)) !== normalisePath(file)) return;
    void controller.openPath(file);
  }

  private relistSoon(): void {
    this.stop();
    this.relistTimer = this.timers.setTimeout(() => {
      this.relistTimer = null;
      void this.relist();
    }, RELIST_DELAY_MS);
  }

  private async relist(): Promise<void> {
    const { workspace } = this.controller;
    const asked = workspace.browsing;
    if (!asked.listing) return;
    const sort = asked.sort ?? DEFAULT_SORT;
    let answer: FolderListing;
    try {
      answer = (await this.calls.listFolder(asked.listing.folder, sort.key)) as unknown as FolderListing;
    } catch (caught) {
      if (workspace.browsing.listing === asked.listing) this.folderLost(asked, caught);
      return;
    }
    const now = workspace.browsing;
    if (now.listing !== asked.listing) return;
    // A file in the folder's place lists the folder around it, with itself selected.
    if (answer.selectedIndex !== null || normalisePath(answer.folder) !== normalisePath(asked.listing.folder)) {
      this.folderLost(now, { code: 'not_found', message: `${asked.listing.folder} is no longer a folder` });
      return;
    }
    const shown = arranged(answer, sort);
    const current = workspace.current;
    const index = current ? indexOfPath(shown.listing, keyOf(current)) : null;
    workspace.setBrowsing({ ...now, ...shown, index });
  }

  // The folder vanished, lost its permissions or became a file: the listing goes, the picture stays.
  private folderLost(asked: Browsing, caught: unknown): void {
    this.controller.workspace.setBrowsing({ ...asked, listing: null, index: null, sort: null, order: null });
    this.controller.reportError(caught);
  }
}
