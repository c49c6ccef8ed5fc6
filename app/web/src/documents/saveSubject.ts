// What a save writes, tied to the picture it was taken from. A save waits (disk checks, preferences,
// questions, dialogs, the write itself) while other paths may open; it goes on only while the window
// still shows that picture, and marks saved the state it wrote, not what the editor holds by then.

import type { Annotator } from '../annotate/editor/annotator';
import type { Annotation, ImageSummary } from '../backend/records';
import type { SavedState } from '../main/dirty';
import { docIdOf, keyOf, type Workspace } from '../main/workspace';
import type { DocumentFlows } from './documentFlows';
import { shownSnapshot, type ExportSnapshot } from './exportSnapshot';

export interface SaveSubject {
  shown: ImageSummary;
  key: string;
  snapshot: ExportSnapshot;
  written: SavedState;
}

export function shownSubject(workspace: Workspace, annotator: Annotator): SaveSubject | null {
  const shown = workspace.current;
  const snapshot = shownSnapshot(workspace, annotator);
  if (!shown || !snapshot) return null;
  const { present } = annotator.snapshot();
  return { shown, key: keyOf(shown), snapshot, written: { annotations: present.list as unknown as Annotation[], crop: present.crop, editedDocId: docIdOf(present.image) } };
}

export const stillShown = (flows: DocumentFlows, subject: SaveSubject): boolean => flows.controller.workspace.current === subject.shown;
