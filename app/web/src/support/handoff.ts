// A bug report begun in a window that already shows a picture continues in a new window: the
// screenshot and the draft wait in local storage for that window, briefly.

import type { ImageSummary } from '../backend/records';
import { isDraft, type Draft } from './draft';

export const HANDOFF_KEY = 'lv.bugReport.handoff';
export const HANDOFF_LIFETIME_MS = 60_000;

export interface Handoff {
  summary: ImageSummary;
  draft: Draft;
}

export type HandoffStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

// False when the storage refused it.
export function storeHandoff(storage: HandoffStorage, handoff: Handoff, now: number): boolean {
  try {
    storage.setItem(HANDOFF_KEY, JSON.stringify({ ...handoff, at: now }));
    return true;
  } catch {
    return false;
  }
}

// Read once and removed whatever it holds: a hand-off is for the first window that starts after it. One
// stamped in the future comes from a clock that moved and is as doubtful as a stale one.
export function takeHandoff(storage: HandoffStorage, now: number): Handoff | null {
  let value: unknown;
  try {
    const text = storage.getItem(HANDOFF_KEY);
    storage.removeItem(HANDOFF_KEY);
    value = text === null ? null : JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const { summary, draft, at } = value as Record<string, unknown>;
  if (typeof at !== 'number' || !(now - at >= 0 && now - at <= HANDOFF_LIFETIME_MS)) return null;
  if (typeof summary !== 'object' || summary === null || Array.isArray(summary) || !isDraft(draft)) return null;
  return { summary: summary as ImageSummary, draft };
}
