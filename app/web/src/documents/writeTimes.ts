// When this window last wrote each path: the file watcher ignores the change events of the window's
// own writes, which arrive shortly after them.

import { normalisePath } from '../main/listing';

export const OWN_WRITE_MS = 3000;

export class WriteTimes {
  private readonly times = new Map<string, number>();

  constructor(private readonly now: () => number) {}

  record(path: string): void {
    this.times.set(normalisePath(path), this.now());
  }

  writtenRecently(path: string): boolean {
    const at = this.times.get(normalisePath(path));
    return at !== undefined && this.now() - at < OWN_WRITE_MS;
  }
}
