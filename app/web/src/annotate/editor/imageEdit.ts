// A document state after an edit of its picture: the edited picture in place of the old one, the
// annotations and the crop carried through the edit's point map, and any annotations the edit adds.

import type { ImageSummary } from '../../backend/records';
import { isAffineOn, mapRect, transformAnnotation, type PointMap } from '../geometry/editMap';
import type { Annotation, Measure } from '../geometry/types';
import type { DocState, History } from './history';

export interface ImageEditOptions {
  annotations?: readonly Annotation[];
  // The annotations as they go into the edit, when they cannot go as they are.
  carry?: (list: readonly Annotation[]) => Annotation[];
}

export function stateAfterEdit(state: DocState, image: ImageSummary, map: PointMap | null, options: ImageEditOptions, measure: Measure): DocState {
  const list = options.carry ? options.carry(state.list) : state.list;
  const carried = map ? list.map((a) => transformAnnotation(a, map, measure)) : [...list];
  const crop = state.crop && map ? (isAffineOn(map, state.crop) ? mapRect(state.crop, map) : null) : state.crop;
  return { list: [...carried, ...(options.annotations ?? [])], crop, image };
}

const docIdOf = (image: ImageSummary | null) => (image && typeof image.docId === 'number' ? image.docId : null);

// Every picture the history still shows in some state: the window keeps them open.
export function referencedDocIds(h: History): number[] {
  const ids = [...h.past, h.present, ...h.future].map((s) => docIdOf(s.image)).filter((id): id is number => id !== null);
  return [...new Set(ids)];
}

export const producedBy = (h: History, docId: number) => docIdOf(h.present.image) === docId && docIdOf(h.past.at(-1)?.image ?? null) !== docId;
