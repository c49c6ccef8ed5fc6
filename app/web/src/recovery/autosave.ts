// The window's own recovery session: begun at the first unsaved change, written after each quiet
// moment and whenever the window loses the focus, ended when nothing is left to keep or the work is
// let go. Its failures are never the user's business: the next change tries again.

import type { Backend } from '../backend/client';
import type { Json } from '../backend/records';
import type { RecoveryItem } from './recoveryItems';

export type AutosaveCalls = Pick<Backend, 'recoveryBegin' | 'recoverySave' | 'recoveryDiscard'>;

export const QUIET_MS = 1500;

export interface Timers {
  set: (run: () => void, ms: number) => unknown;
  clear: (timer: unknown) => void;
}

const realTimers: Timers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

// A call the core may not offer (a page without the command) fails like any other call.
const attempt = <T>(call: () => Promise<T>): Promise<T> => Promise.resolve().then(call);

export class Autosave {
  private session: string | null = null;
  private beginning: Promise<string | null> | null = null;
  private timer: unknown = null;

  constructor(
    private readonly calls: AutosaveCalls,
    private readonly items: () => RecoveryItem[],
    private readonly timers: Timers = realTimers,
  ) {}

  // The work changed, or the number of dirty documents did.
  changed(dirty: number): void {
    if (dirty === 0 && !this.held()) return;
    if (dirty > 0) void this.begin();
    this.stopTimer();
    this.timer = this.timers.set(() => {
      this.timer = null;
      void this.save();
    }, QUIET_MS);
  }

  // Another application may take over, and the work is stored before it does.
  blurred(): void {
    if (!this.held()) return;
    this.stopTimer();
    void this.save();
  }

  async save(): Promise<void> {
    // A failed begin leaves nothing to save into until the next change begins again.
    const id = this.session ?? (await this.beginning);
    if (!id) return;
    const items = this.items();
    await attempt(() => this.calls.recoverySave(id, items as unknown as Json[])).catch(() => undefined);
    // The store deletes a session saved empty: the next change begins a new one.
    if (items.length === 0 && this.session === id) this.session = null;
  }

  // The user let the work go (closed the image, or the window with consent): nothing of it stays.
  async discard(): Promise<void> {
    this.stopTimer();
    const id = this.session ?? (await this.beginning);
    this.session = null;
    if (id) await attempt(() => this.calls.recoveryDiscard(id)).catch(() => undefined);
  }

  private held(): boolean {
    return this.session !== null || this.beginning !== null;
  }

  // Callers while a session is being begun share that one request.
  private begin(): Promise<string | null> {
    if (this.session !== null) return Promise.resolve(this.session);
    this.beginning ??= attempt(() => this.calls.recoveryBegin()).then(
      (id) => (typeof id === 'string' && id !== '' ? id : null),
      () => null,
    ).then((id) => {
      this.beginning = null;
      this.session = id;
      return id;
    });
    return this.beginning;
  }

  private stopTimer(): void {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
  }
}
