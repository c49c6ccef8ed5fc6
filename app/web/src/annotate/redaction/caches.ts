// The caches behind redaction previews, one set per page: decoded tiles with one request per tile in
// flight and a pause after a failure, finished previews, and loaded pasted pictures.

export class BoundedMap<K, V> {
  private readonly entries = new Map<K, V>();

  // `recency`: a read moves the entry to the back, so the least recently used goes first; otherwise the
  // oldest entry goes first.
  constructor(readonly limit: number, private readonly recency: boolean) {}

  get(key: K): V | undefined {
    const value = this.entries.get(key);
    if (value !== undefined && this.recency) {
      this.entries.delete(key);
      this.entries.set(key, value);
    }
    return value;
  }

  set(key: K, value: V): void {
    this.entries.delete(key);
    this.entries.set(key, value);
    while (this.entries.size > this.limit) this.entries.delete(this.entries.keys().next().value as K);
  }

  get size() {
    return this.entries.size;
  }
}

export const TILE_LIMIT = 96;
export const PREVIEW_LIMIT = 512;
export const PICTURE_LIMIT = 64;

// The first pause after a failed tile, doubled after each further failure up to the longest.
export const FIRST_PAUSE_MS = 2000;
export const LONGEST_PAUSE_MS = 60_000;

export class TileUnavailable extends Error {
  constructor(readonly retryAt: number) {
    super('tile unavailable');
  }
}

export type FetchBytes = (key: string) => Promise<Uint8Array>;

// Tiles by key. A failed tile is not asked for again before its pause is over: until then a request
// fails at once with the time it may be tried again.
export class TileStore {
  private readonly tiles = new BoundedMap<string, Uint8Array>(TILE_LIMIT, true);
  private readonly pending = new Map<string, Promise<Uint8Array>>();
  private readonly failures = new Map<string, { retryAt: number; pause: number }>();

  constructor(private readonly now: () => number = () => Date.now()) {}

  get(key: string, fetch: FetchBytes): Promise<Uint8Array> {
    const held = this.tiles.get(key);
    if (held) return Promise.resolve(held);
    const waiting = this.pending.get(key);
    if (waiting) return waiting;
    const failed = this.failures.get(key);
    if (failed && this.now() < failed.retryAt) return Promise.reject(new TileUnavailable(failed.retryAt));
    const request = fetch(key).then(
      (bytes) => {
        this.failures.delete(key);
        this.tiles.set(key, bytes);
        return bytes;
      },
      () => {
        const pause = failed ? Math.min(LONGEST_PAUSE_MS, failed.pause * 2) : FIRST_PAUSE_MS;
        const retryAt = this.now() + pause;
        this.failures.set(key, { retryAt, pause });
        throw new TileUnavailable(retryAt);
      },
    ).finally(() => this.pending.delete(key));
    this.pending.set(key, request);
    return request;
  }
}
