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
    if (this.running) return Promise.reject<Size>({ code: 'busy', message: 'another edit is still running' });
    const predicted = predictEditSize(op, source.width, source.height, MAX_PIXELS);
    if ('error' in predicted) return Promise.reject<Size>(predicted.error);
    return new Promise<Size>((resolve, reject) => {
      let elapsed = 0;
      let timer: unknown;
      const finish = (outcome: () => void) => {
        this.running = null;
        outcome();
      };
      const tick = () => {
        elapsed += PROGRESS_EVERY_MS;
        const fraction = Math.min(1, elapsed / EDIT_MS);
        this.events.emit('edit-progress', { fraction, stage: stageAt(fraction) });
        if (fraction < 1) timer = this.clock.setTimeout(tick, PROGRESS_EVERY_MS);
        else finish(() => resolve(predicted.ok));
      };
      this.running = {
        cancel: () => {
          this.clock.clearTimeout(timer);
          const cancelled: CommandError = { code: 'cancelled', message: 'cancelled' };
          finish(() => reject(cancelled));
        },
      };
      this.events.emit('edit-progress', { fraction: 0, stage: stageAt(0) });
      timer = this.clock.setTimeout(tick, PROGRESS_EVERY_MS);
    });
  }

  cancel(): void {
    this.running?.cancel();
  }
}
