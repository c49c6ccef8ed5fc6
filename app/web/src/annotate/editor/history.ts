// The undo history of a document: its annotations, crop and edited picture, one state per committed
// change, with the states before and the undone states after the current one.

import type { ImageSummary } from '../../backend/records';
import type { Annotation, Rect } from '../geometry/types';

export interface DocState {
  list: readonly Annotation[];
  crop: Rect | null;
  image: ImageSummary | null;
}

export interface History {
  present: DocState;
  // Oldest first.
  past: readonly DocState[];
  // Nearest first.
  future: readonly DocState[];
  // Set when a jump back in the timeline left undone states that the next change would drop.
  leftBehind: boolean;
}

export const HISTORY_LIMIT = 100;

export const EMPTY_STATE: DocState = { list: [], crop: null, image: null };

export const historyOf = (present: DocState): History => ({ present, past: [], future: [], leftBehind: false });

export function commit(h: History, next: DocState): History {
  return { present: next, past: [...h.past, h.present].slice(-HISTORY_LIMIT), future: [], leftBehind: false };
}

// A change that takes the place of the current state (a run of nudges is one step).
export const replacePresent = (h: History, next: DocState): History => ({ ...h, present: next });

export function undo(h: History): History {
  if (h.past.length === 0) return h;
  return { present: h.past[h.past.length - 1], past: h.past.slice(0, -1), future: [h.present, ...h.future], leftBehind: false };
}

export function redo(h: History): History {
  if (h.future.length === 0) return h;
  return { present: h.future[0], past: [...h.past, h.present], future: h.future.slice(1), leftBehind: false };
}

export function goToStep(h: History, n: number): History {
  let at = h;
  while (at.past.length > n && at.past.length > 0) at = undo(at);
  while (at.past.length < n && at.future.length > 0) at = redo(at);
  return { ...at, leftBehind: at.future.length > 0 };
}

export interface Timeline {
  states: readonly DocState[];
  cursor: number;
}

export const timeline = (h: History): Timeline => ({ states: [...h.past, h.present, ...h.future], cursor: h.past.length });

// How many undone states a change would drop that the user should be asked about.
export const guardedDrop = (h: History): number => (h.leftBehind ? h.future.length : 0);
