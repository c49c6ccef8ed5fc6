// Fetches the tiles a view wants: six at a time, coarsest level first (unless the finest fits in one
// round, which then goes alone) and nearest the centre first, dropping requests for tiles the view no
// longer wants, and retrying a failed tile after growing pauses before giving it up for good.

import { normaliseError } from '../backend/errors';
import type { WantedTile } from './tiles';

export const MAX_INFLIGHT = 6;
export const BACKOFF_MS = [500, 2000, 5000] as const;
// The retry timer fires a little after the tile's next attempt time, so the attempt is due by then.
const RETRY_SLACK_MS = 5;

export interface Timers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  now(): number;
}

export const browserTimers: Timers = {
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  now: () => performance.now(),
};

export interface LoaderHooks {
  fetch(tile: WantedTile, signal: AbortSignal): Promise<Uint8Array>;
  // False when the bytes are refused (a wrong length): the tile is then given up, not asked for again.
  upload(tile: WantedTile, bytes: Uint8Array): boolean;
  onError(message: string): void;
}

// The finest level asked for, when all its tiles go out in one round: they then come before the
// coarser ones, which would only push them into a second round (as after an edit, whose picture is
// drawn whole only once they are all there) and which a complete level covers anyway. The coarser ones
// wait until that round is in: every tile shares one channel to the core, whose bytes they would
// otherwise take from the round's last tiles. A view that needs more gets the blurred whole first.
// Null otherwise.
function sharpFirst(tiles: readonly WantedTile[]): number | null {
  if (tiles.length === 0) return null;
  const finest = Math.min(...tiles.map((tile) => tile.level));
  return tiles.filter((tile) => tile.level === finest).length <= MAX_INFLIGHT ? finest : null;
}

export class TileLoader {
  private readonly inflight = new Map<string, { controller: AbortController; level: number }>();
  private pending: WantedTile[] = [];
  private sharp: number | null = null;
  private readonly failed = new Set<string>();
  private readonly retries = new Map<string, number>();
  private readonly nextAttempt = new Map<string, number>();
  private readonly timers = new Set<unknown>();
  private lastWanted: { list: readonly WantedTile[]; have: (key: string) => boolean } | null = null;

  constructor(
    private readonly hooks: LoaderHooks,
    private readonly clock: Timers = browserTimers,
  ) {}

  get inflightCount(): number {
    return this.inflight.size;
  }

  get pendingCount(): number {
    return this.pending.length;
  }

  get failedCount(): number {
    return this.failed.size;
  }

  setWanted(list: readonly WantedTile[], have: (key: string) => boolean): void {
    this.lastWanted = { list, have };
    const now = this.clock.now();
    const due = list.filter((tile) =>
      !have(tile.key) && !this.failed.has(tile.key) && (this.nextAttempt.get(tile.key) ?? -Infinity) <= now);
    const dueKeys = new Set(due.map((tile) => tile.key));
    for (const [key, { controller }] of this.inflight) {
      if (dueKeys.has(key)) continue;
      controller.abort();
      this.inflight.delete(key);
    }
    const waiting = due.filter((tile) => !this.inflight.has(tile.key));
    // Counted with the tiles already on their way, so that a round is still one round when the view is
    // asked for again while it is out.
    const sharp = sharpFirst(due);
    this.sharp = sharp;
    this.pending = waiting.sort((a, b) => Number(b.level === sharp) - Number(a.level === sharp) || b.level - a.level || a.dist - b.dist);
    this.pump();
  }

  // Whether the tile is asked for or about to be, as opposed to present, failed or waiting for a retry.
  isComing(key: string): boolean {
    return this.inflight.has(key) || this.pending.some((tile) => tile.key === key);
  }

  cancelAll(): void {
    for (const { controller } of this.inflight.values()) controller.abort();
    this.inflight.clear();
    this.pending = [];
    this.sharp = null;
    this.failed.clear();
    this.retries.clear();
    this.nextAttempt.clear();
    for (const timer of this.timers) this.clock.clearTimeout(timer);
    this.timers.clear();
    this.lastWanted = null;
  }

  private pump(): void {
    while (this.inflight.size < MAX_INFLIGHT && this.pending.length > 0 && !this.sharpRoundOut(this.pending[0])) {
      const tile = this.pending.shift()!;
      const controller = new AbortController();
      this.inflight.set(tile.key, { controller, level: tile.level });
      this.hooks.fetch(tile, controller.signal).then(
        (bytes) => this.settle(tile, controller, () => {
          if (!this.hooks.upload(tile, bytes)) this.failed.add(tile.key);
        }),
        (caught: unknown) => this.settle(tile, controller, () => this.failedOnce(tile, caught)),
      );
    }
  }

  private sharpRoundOut(next: WantedTile): boolean {
    if (this.sharp === null || next.level === this.sharp) return false;
    for (const { level } of this.inflight.values()) if (level === this.sharp) return true;
    return false;
  }

  // Aborting a request always unregisters it, so a request no longer registered under its key was
  // superseded: its answer is neither shown nor retried.
  private settle(tile: WantedTile, controller: AbortController, take: () => void): void {
    if (this.inflight.get(tile.key)?.controller !== controller) return;
    this.inflight.delete(tile.key);
    take();
    this.pump();
  }

  private failedOnce(tile: WantedTile, caught: unknown): void {
    const made = this.retries.get(tile.key) ?? 0;
    if (made >= BACKOFF_MS.length) {
      this.failed.add(tile.key);
      this.hooks.onError(`Tile ${tile.level}/${tile.col}/${tile.row} failed: ${normaliseError(caught).message}`);
      return;
    }
    const delay = BACKOFF_MS[made];
    this.retries.set(tile.key, made + 1);
    this.nextAttempt.set(tile.key, this.clock.now() + delay);
    const timer = this.clock.setTimeout(() => {
      this.timers.delete(timer);
      if (this.lastWanted) this.setWanted(this.lastWanted.list, this.lastWanted.have);
    }, delay + RETRY_SLACK_MS);
    this.timers.add(timer);
  }
}
