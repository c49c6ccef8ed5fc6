// Long jobs (video saves, trims and edits, picture edits) run under a progress box: the core's
// "edit-progress" events fill its bar, and the user can cancel the job. No view code.

import type { Backend } from '../backend/client';
import { normaliseError } from '../backend/errors';
import type { EditProgress } from '../backend/records';
import { t } from '../i18n';
import type { TranslateValues } from '../i18n/localiser';
import type { Notifications } from '../notify/notifications';

export type ProgressLabel = 'Saving video…' | 'Editing video…' | 'Trimming video…';

// A picture edit's label names the edit, with its values; its box also shows the core's stage.
export interface EditLabel {
  text: string;
  values?: TranslateValues;
  // A job the core cannot stop (opening a picture) shows no Cancel.
  fixed?: boolean;
}

export interface ProgressShown {
  label: string;
  values?: TranslateValues;
  // The core's latest stage, for picture edits.
  stage?: string;
  fixed?: boolean;
  // 0..1, or null until the core reports the first step.
  fraction: number | null;
}

export type ProgressCalls = Pick<Backend, 'onEditProgress' | 'cancelEdit'>;

export class ProgressRunner {
  shown: ProgressShown | null = null;
  // Cancel was pressed during the present job: a result the core still sends is not wanted.
  cancelRequested = false;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly calls: ProgressCalls, private readonly notifications: Pick<Notifications, 'notify'>) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // The job's answer, or null when the user cancelled it. Other failures reach the caller.
  async run<T>(label: ProgressLabel | EditLabel, job: () => Promise<T>): Promise<T | null> {
    let running = true;
    const edit = typeof label !== 'string';
    const named: Pick<ProgressShown, 'label' | 'values' | 'fixed'> = typeof label === 'string' ? { label }
      : { label: label.text, ...(label.values ? { values: label.values } : {}), ...(label.fixed ? { fixed: true } : {}) };
    this.cancelRequested = false;
    this.show({ ...named, fraction: null });
    // The job starts beside the subscription rather than after it: the core's answer that it listens is
    // a round trip, which every edit would wait for. Events sent before it are the bar's only loss, and
    // a subscription that fails leaves the bar without a fraction.
    // The payload is what the core sent, not what it should have sent.
    const listening = this.calls.onEditProgress((progress: Partial<EditProgress> | null) => {
      const fraction = progress?.fraction;
      if (!running || typeof fraction !== 'number' || !Number.isFinite(fraction)) return;
      const stage = edit && typeof progress?.stage === 'string' && progress.stage !== '' ? { stage: progress.stage } : {};
      this.show({ ...named, ...stage, fraction: Math.min(1, Math.max(0, fraction)) });
    }).catch(() => () => undefined);
    try {
      return await job();
    } catch (caught) {
      if (normaliseError(caught).code !== 'cancelled') throw caught;
      this.notifications.notify('edit', t('Edit cancelled'));
      return null;
    } finally {
      running = false;
      void listening.then((stop) => stop());
      this.show(null);
    }
  }

  cancel(): void {
    if (this.shown === null || this.shown.fixed) return;
    this.cancelRequested = true;
    // A cancel that cannot reach the core leaves the job to finish on its own.
    void this.calls.cancelEdit().catch(() => undefined);
  }

  private show(shown: ProgressShown | null): void {
    this.shown = shown;
    for (const listener of this.listeners) listener();
  }
}
