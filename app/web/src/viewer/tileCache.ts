// Tile textures under a byte budget, least recently used first out, except what the current frame
// drew or uploaded: a frame never loses a tile it is showing, so the budget may be passed for a frame.

export const TILE_CACHE_BUDGET = 384 * 1024 * 1024;

interface Entry<T> {
  texture: T;
  bytes: number;
  frame: number;
}

export class TileTextureCache<T> {
  // Insertion order is recency order: the first entry is the least recently used.
  private readonly entries = new Map<string, Entry<T>>();
  private total = 0;
  private frame = 0;

  constructor(
    private readonly free: (texture: T) => void,
    private readonly budget = TILE_CACHE_BUDGET,
  ) {}

  get bytes(): number {
    return this.total;
  }

  get size(): number {
    return this.entries.size;
  }

  beginFrame(): void {
    this.frame += 1;
  }

  has(key: string): boolean {
    return this.entries.has(key);
  }

  use(key: string): T | undefined {
    const entry = this.entries.get(key);
    if (!entry) return undefined;
    this.entries.delete(key);
    entry.frame = this.frame;
    this.entries.set(key, entry);
    return entry.texture;
  }

  set(key: string, texture: T, bytes: number): void {
    const previous = this.entries.get(key);
    if (previous) {
      this.entries.delete(key);
      this.total -= previous.bytes;
      this.free(previous.texture);
    }
    this.entries.set(key, { texture, bytes, frame: this.frame });
    this.total += bytes;
    this.evict();
  }

  clear(): void {
    for (const entry of this.entries.values()) this.free(entry.texture);
    this.entries.clear();
    this.total = 0;
  }

  private evict(): void {
    for (const [key, entry] of this.entries) {
      if (this.total <= this.budget) return;
      if (entry.frame === this.frame) continue;
      this.entries.delete(key);
      this.total -= entry.bytes;
      this.free(entry.texture);
    }
  }
}
