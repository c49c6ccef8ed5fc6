// Whether a document differs from what was last saved, and the history shape that question reads.

import type { Annotation, Rect } from '../backend/records';

// One undo or redo step as far as the window cares: the edited picture it would bring back.
export interface HistoryStep {
  editedDocId: number | null;
}

// What the annotation editor hands over when a document is left, and takes back when it is shown again.
export interface HistorySnapshot {
  annotations: readonly Annotation[];
  crop: Rect | null;
  editedDocId: number | null;
  undo: readonly HistoryStep[];
  redo: readonly HistoryStep[];
}

export interface SavedState {
  annotations: readonly Annotation[];
  crop: Rect | null;
  editedDocId: number | null;
}

// "unsaved": the document has no file yet, so it is dirty whatever it holds.
export type Baseline = SavedState | 'unsaved';

export const EMPTY_HISTORY: HistorySnapshot = { annotations: [], crop: null, editedDocId: null, undo: [], redo: [] };
const EMPTY_BASELINE: SavedState = { annotations: [], crop: null, editedDocId: null };

function sameAnnotations(a: readonly Annotation[], b: readonly Annotation[]): boolean {
  if (a.length !== b.length) return false;
  return a.every((item, index) => item === b[index] || JSON.stringify(item) === JSON.stringify(b[index]));
}

function sameCrop(a: Rect | null, b: Rect | null): boolean {
  if (a === null || b === null) return a === b;
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

export function isDirty(history: HistorySnapshot, baseline: Baseline | undefined): boolean {
  if (baseline === 'unsaved') return true;
  const saved = baseline ?? EMPTY_BASELINE;
  return (
    !sameAnnotations(history.annotations, saved.annotations) ||
    !sameCrop(history.crop, saved.crop) ||
    history.editedDocId !== saved.editedDocId
  );
}

// A left document's history is worth keeping only when it holds something or is dirty.
export function worthKeeping(history: HistorySnapshot, baseline: Baseline | undefined): boolean {
  return (
    history.annotations.length > 0 ||
    history.undo.length > 0 ||
    history.redo.length > 0 ||
    history.crop !== null ||
    history.editedDocId !== null ||
    isDirty(history, baseline)
  );
}

// Every picture a history still needs: its edited image and those its undo and redo steps bring back.
export function historyDocIds(history: HistorySnapshot): number[] {
  const ids = [history.editedDocId, ...history.undo.map((s) => s.editedDocId), ...history.redo.map((s) => s.editedDocId)];
  return ids.filter((id): id is number => id !== null);
}
