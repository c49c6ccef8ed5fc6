// Events inside one page: the stand-in backend raises them here, and both kinds of listener of the
// client hear them, since a plain browser page is the only window there is.

import type { ShellEvent, Unlisten } from '../shell/pageApi';

export class EventBus {
  private readonly handlers = new Map<string, Set<(event: ShellEvent) => void>>();

  listen(event: string, handler: (event: ShellEvent) => void): Unlisten {
    const set = this.handlers.get(event) ?? new Set();
    this.handlers.set(event, set);
    // Each listening is its own entry, so one handler listening twice hears twice and ends once each.
    const entry = (e: ShellEvent) => handler(e);
    set.add(entry);
    return () => {
      set.delete(entry);
    };
  }

  emit(event: string, payload: unknown = null): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler({ event, payload });
  }
}

// Where the stand-in core raises its events: every window hears them.
export type EventSink = Pick<EventBus, 'emit'>;
