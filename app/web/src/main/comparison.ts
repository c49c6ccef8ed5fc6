// The side-by-side comparison of two pictures that covers the stage: which two, and which of their
// pictures it opened itself, so that it closes those and only those. No view code.

import type { ImageSummary } from '../backend/records';
import { normalisePath } from './listing';
import { docIdOf, keyOf, type Workspace } from './workspace';

export interface ComparePair {
  left: ImageSummary;
  right: ImageSummary;
}

export interface ComparisonCalls {
  openImage: (path: string) => Promise<ImageSummary>;
  closeImage: (docId: number) => Promise<unknown>;
}

const samePath = (a: string, b: string) => normalisePath(a) === normalisePath(b);

export class Comparison {
  pair: ComparePair | null = null;
  // Pictures opened for the pair, not shared with the workspace.
  private opened: number[] = [];
  // The picture shown when the comparison began: showing another one ends it. Null when none was shown
  // yet: the one already on its way (no navigation began since `navigation`) becomes the shown one.
  private shownKey: string | null = null;
  private navigation = 0;
  // Only the newest request's pictures become the pair.
  private requests = 0;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly workspace: Workspace,
    private readonly calls: ComparisonCalls,
    private readonly reportError: (caught: unknown) => void,
  ) {
    workspace.subscribe(() => {
      const current = workspace.current;
      if (!this.pair || (current === null && this.shownKey === null)) return;
      if (this.shownKey === null && workspace.isLatest(this.navigation)) this.shownKey = keyOf(current!);
      else if (current === null || keyOf(current) !== this.shownKey) this.close();
    });
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  // Compares two paths, one of them usually the shown picture, which is not opened a second time. The
  // comparison only covers the stage, so an open already under way (a folder's first picture) goes on.
  async compare(leftPath: string, rightPath: string): Promise<void> {
    const current = this.workspace.current;
    const shownKey = current ? keyOf(current) : null;
    const request = ++this.requests;
    const navigation = this.workspace.latestNavigation;
    const opened: number[] = [];
    const summaryOf = async (path: string) => {
      if (current && samePath(keyOf(current), path)) return current;
      const summary = await this.calls.openImage(path);
      const docId = docIdOf(summary);
      if (docId !== null) opened.push(docId);
      return summary;
    };
    let pair: ComparePair;
    try {
      pair = { left: await summaryOf(leftPath), right: await summaryOf(rightPath) };
    } catch (caught) {
      this.closeAll(opened);
      if (request === this.requests) this.reportError(caught);
      return;
    }
    const now = this.workspace.current;
    const nowKey = now ? keyOf(now) : null;
    const wentOn = shownKey !== null ? nowKey !== shownKey : !this.workspace.isLatest(navigation);
    if (request !== this.requests || wentOn) {
      this.closeAll(opened);
      return;
    }
    const before = this.opened;
    this.pair = pair;
    this.opened = opened;
    this.shownKey = nowKey;
    this.navigation = navigation;
    this.closeAll(before.filter((docId) => !opened.includes(docId)));
    this.changed();
  }

  swap(): void {
    if (!this.pair) return;
    this.pair = { left: this.pair.right, right: this.pair.left };
    this.changed();
  }

  close(): void {
    if (!this.pair) return;
    const opened = this.opened;
    this.pair = null;
    this.opened = [];
    this.closeAll(opened);
    this.changed();
  }

  // The shown picture and anything the workspace still holds stay open.
  private closeAll(docIds: readonly number[]): void {
    const shown = docIdOf(this.workspace.current);
    for (const docId of docIds) {
      if (docId !== shown && !this.workspace.isReferenced(docId)) void this.calls.closeImage(docId).catch(() => undefined);
    }
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}
