// The editor's history as the window keeps it per document: the workspace reads only the annotations,
// crop and pictures; each step also carries the whole state so that the editor can take it back.

import type { Annotation as AnnotationRecord, ImageSummary } from '../../backend/records';
import type { HistorySnapshot, HistoryStep } from '../../main/dirty';
import type { Annotation } from '../geometry/types';
import { historyOf, type DocState, type History } from './history';

interface EditorStep extends HistoryStep {
  state: DocState;
}

interface EditorSnapshot extends HistorySnapshot {
  image: ImageSummary | null;
  undo: readonly EditorStep[];
  redo: readonly EditorStep[];
}

const docIdOf = (image: ImageSummary | null) => (image && typeof image.docId === 'number' ? image.docId : null);
const stepOf = (state: DocState): EditorStep => ({ editedDocId: docIdOf(state.image), state });
const isEditorStep = (step: HistoryStep): step is EditorStep => 'state' in step;

export function toSnapshot(h: History): HistorySnapshot {
  const snapshot: EditorSnapshot = {
    annotations: h.present.list as unknown as AnnotationRecord[],
    crop: h.present.crop,
    editedDocId: docIdOf(h.present.image),
    image: h.present.image,
    undo: h.past.map(stepOf),
    redo: h.future.map(stepOf),
  };
  return snapshot;
}

// A snapshot the editor did not write (an empty one, or one kept by an older page) starts a history
// of its own at its current state.
export function fromSnapshot(s: HistorySnapshot): History {
  const image = 'image' in s ? (s as EditorSnapshot).image : null;
  const present: DocState = { list: s.annotations as unknown as Annotation[], crop: s.crop, image };
  if (!s.undo.every(isEditorStep) || !s.redo.every(isEditorStep)) return historyOf(present);
  return { present, past: s.undo.map((step) => step.state), future: s.redo.map((step) => step.state), leftBehind: false };
}
