// The export sheet's size estimates. Each one renders and encodes the whole picture in the core, so
// they run one at a time, start only once the choices have settled, and are asked for once per key
// while the sheet is open.

export interface EstimateJob {
  key: string;
  run: () => Promise<number>;
}

// A size in bytes, null when the estimate failed (unknown), undefined while it is not known yet.
export type Estimate = number | null | undefined;

export const SETTLE_MS = 200;

export class EstimateQueue {
  private readonly results = new Map<string, number | null>();
  private readonly listeners = new Set<() => void>();
  private jobs: EstimateJob[] = [];
  private neededSet = '';
  private generation = 0;
  private running: Promise<void> = Promise.resolve();
  private changes = 0;

  // The estimates the sheet needs now, the most wanted first. A new order of the same set takes effect
  // at the next pick; a different set waits until the choices have been still for SETTLE_MS.
  need(jobs: EstimateJob[]): void {
    this.jobs = jobs;
    const set = [...new Set(jobs.map((job) => job.key))].sort().join('\n');
    if (set === this.neededSet) return;
    this.neededSet = set;
    // An earlier wait that is still pending finds a newer generation and does nothing.
    const generation = ++this.generation;
    setTimeout(() => {
      this.running = this.running.then(() => this.drain(generation));
    }, SETTLE_MS);
  }

  estimate(key: string): Estimate {
    return this.results.get(key);
  }

  // Bumped whenever an estimate arrives, for views that re-render on it.
  get version(): number {
    return this.changes;
  }

  // Bound, so a view can hand it to React as it is.
  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  // Drops the work still waiting (a job in flight finishes and is kept); the next need() starts again.
  // A view that is only remounted, as React's strict mode does, simply asks again.
  stop(): void {
    this.generation += 1;
    this.neededSet = '';
  }

  private async drain(generation: number): Promise<void> {
    for (;;) {
      if (generation !== this.generation) return;
      const next = this.jobs.find((job) => !this.results.has(job.key));
      if (!next) return;
      let size: number | null;
      try {
        const bytes = await next.run();
        size = Number.isFinite(bytes) && bytes >= 0 ? bytes : null;
      } catch {
        size = null;
      }
      this.results.set(next.key, size);
      this.changes += 1;
      for (const listener of this.listeners) listener();
    }
  }
}
