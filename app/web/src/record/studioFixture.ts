// A fake studio for tests: what each window was sent, in order, and a way to deliver events to the
// window under test as the shell would.

import { vi } from 'vitest';
import type { Json } from '../backend/records';
import type { StudioLink } from './studio';

export interface Sent {
  to: string;
  event: string;
  payload: Json | undefined;
}

export function fakeStudio() {
  const sent: Sent[] = [];
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const listenHere = async <P>(event: string, take: (payload: P) => void) => {
    const set = handlers.get(event) ?? new Set();
    handlers.set(event, set);
    const entry = (payload: unknown) => take(payload as P);
    set.add(entry);
    return () => void set.delete(entry);
  };
  const link = {
    emitTo: vi.fn(async (to: string, event: string, payload?: Json) => void sent.push({ to, event, payload })),
    listenHere: listenHere as StudioLink['listenHere'],
  };
  const deliver = (event: string, payload: unknown = null) => handlers.get(event)?.forEach((take) => take(payload));
  const listening = (event: string) => (handlers.get(event)?.size ?? 0) > 0;
  const to = (label: string, event?: string) => sent.filter((s) => s.to === label && (event === undefined || s.event === event));
  return { link, sent, deliver, listening, to };
}
