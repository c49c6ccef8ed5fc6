// Simulated picture edits: one at a time, a second of progress in three stages, cancellable, and a
// result whose size is the predicted one.

import type { CommandError } from '../backend/errors';
import type { JsonRecord } from '../backend/records';
import { predictEditSize, type Size } from '../edit/resultSize';
import type { EventSink } from './events';
import type { Clock } from './timing';

const EDIT_MS = 1000;
const PROGRESS_EVERY_MS = 50;
export const MAX_PIXELS = 268_435_456;

function stageAt(fraction: number): string {
  if (fraction < 0.3) return 'Preparing';
  if (fraction < 0.8) return 'Processing';
  return 'Finishing';
}

export class EditSimulator {
  private running: { cancel: () => void } | null = null;

  constructor(
    private readonly events: EventSink,
    private readonly clock: Clock,
  ) {}

  // Resolves with the result's size after the simulated work; rejects as the core would.
  run(op: JsonRecord, source: Size): Promise<Size> {
    const predicted = predictEditSize(op, source.width, source.height, MAX_PIXELS);
    if ('error' in predicted) return this.running ? this.busy() : Promise.reject<Size>(predicted.error);
    return this.work(stageAt, { code: 'cancelled', message: 'cancelled' }).then(() => predicted.ok);
  }

  // A second of work in the one edit slot, with "edit-progress" events every 50 ms named by `stage`;
  // a cancel rejects with `cancelled` and no event follows it.
  work(stage: (fraction: number) => string, cancelled: CommandError): Promise<void> {
    if (this.running) return this.busy();
    return new Promise<void>((resolve, reject) => {
      let elapsed = 0;
      let timer: unknown;
      const finish = (outcome: () => void) => {
        this.running = null;
        outcome();
      };
      const tick = () => {
        elapsed += PROGRESS_EVERY_MS;
        const fraction = Math.min(1, elapsed / EDIT_MS);
        this.events.emit('edit-progress', { fraction, stage: stage(fraction) });
        if (fraction < 1) timer = this.clock.setTimeout(tick, PROGRESS_EVERY_MS);
        else finish(resolve);
      };
      this.running = {
        cancel: () => {
          this.clock.clearTimeout(timer);
          finish(() => reject(cancelled));
        },
      };
      this.events.emit('edit-progress', { fraction: 0, stage: stage(0) });
      timer = this.clock.setTimeout(tick, PROGRESS_EVERY_MS);
    });
  }

  private busy<T>(): Promise<T> {
    return Promise.reject<T>({ code: 'busy', message: 'another edit is still running' });
  }

  cancel(): void {
    this.running?.cancel();
  }
}
