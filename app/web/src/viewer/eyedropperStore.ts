// The one pending request for a colour from the picture, shared by every colour control of the window:
// a new request replaces the old, and picking ends it, keeps the colour among the custom colours and
// hands it to whoever asked.

import { useSyncExternalStore } from 'react';
import { rememberCustomColour } from '../colours/customColours';

type Take = (colour: string) => void;

let pending: { take: Take } | null = null;
const listeners = new Set<() => void>();

function set(next: { take: Take } | null): void {
  pending = next;
  for (const listener of Array.from(listeners)) listener();
}

export function requestColour(take: Take): void {
  set({ take });
}

export function cancelColourRequest(): void {
  if (pending) set(null);
}

// `colour` is "#rrggbb".
export function pickColour(colour: string): void {
  const request = pending;
  if (!request) return;
  set(null);
  rememberCustomColour(colour);
  request.take(colour);
}

const subscribe = (listener: () => void) => {
  listeners.add(listener);
  return () => void listeners.delete(listener);
};

export function useColourRequested(): boolean {
  return useSyncExternalStore(subscribe, () => pending !== null);
}
