// How recovered work comes back: a file that is still there gets its history back on top of its
// current contents; work that carries its own picture comes back on that picture; the rest is named
// as skipped.

import type { ImageSummary, Rect } from '../backend/records';
import { isReadableAnnotation, isReadableRect } from '../annotate/editor/clipboard';
import type { Annotation } from '../annotate/geometry/types';
import { tKey } from '../i18n/tKey';

export interface RecoveredItem {
  key: string;
  sourcePath: string | null;
  fileName: string;
  annotations: Annotation[];
  crop: Rect | null;
  sourceChanged: boolean;
  image: ImageSummary | null;
}

// What the document comes back holding: the image is the edited picture, if there was one.
export interface RestoredWork {
  annotations: Annotation[];
  crop: Rect | null;
  image: ImageSummary | null;
}

export type OriginPrefix = 'capture' | 'clipboard' | 'recovered';

export type Planned =
  | { kind: 'file'; sourcePath: string; work: RestoredWork; sourceChanged: boolean; fileName: string }
  | { kind: 'origin'; picture: ImageSummary; work: RestoredWork; prefix: OriginPrefix; fileName: string }
  | { kind: 'skip'; fileName: string; reason: string };

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

// One answer item of `recovery_restore`; annotations that cannot be read are left out rather than
// handed to the editor, and an item without a name or key is no item.
export function readRecovered(answer: unknown): RecoveredItem[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(isRecord).flatMap((item) => {
    const { key, sourcePath, fileName, annotations, crop, sourceChanged, image } = item;
    if (typeof key !== 'string' || typeof fileName !== 'string') return [];
    return [{
      key,
      sourcePath: typeof sourcePath === 'string' && sourcePath !== '' ? sourcePath : null,
      fileName,
      annotations: (Array.isArray(annotations) ? annotations.filter(isReadableAnnotation) : []) as unknown as Annotation[],
      crop: isReadableRect(crop) ? crop : null,
      sourceChanged: sourceChanged === true,
      image: isRecord(image) && typeof image.docId === 'number' ? (image as ImageSummary) : null,
    }];
  });
}

export const prefixOf = (key: string): OriginPrefix =>
  key.startsWith('capture:') ? 'capture' : key.startsWith('clipboard:') ? 'clipboard' : 'recovered';

export function planItem(item: RecoveredItem, isFile: (path: string) => boolean): Planned {
  const { annotations, crop, fileName, sourcePath } = item;
  if (sourcePath !== null && isFile(sourcePath)) {
    return { kind: 'file', sourcePath, work: { annotations, crop, image: item.image }, sourceChanged: item.sourceChanged, fileName };
  }
  if (item.image) {
    return { kind: 'origin', picture: item.image, work: { annotations, crop, image: null }, prefix: prefixOf(item.key), fileName };
  }
  return { kind: 'skip', fileName, reason: sourcePath !== null ? tKey('The file is missing') : tKey('Nothing to restore') };
}

export type FilePlan = Extract<Planned, { kind: 'file' }>;
export type OriginPlan = Extract<Planned, { kind: 'origin' }>;
export type SkipPlan = Extract<Planned, { kind: 'skip' }>;

// How the window shows what came back: the files as a listing of their own when there are several, or
// when a picture without a file comes first; the first restorable item is the one shown.
export interface RestoreLayout {
  files: FilePlan[];
  origins: OriginPlan[];
  skipped: SkipPlan[];
  first: FilePlan | OriginPlan | null;
  listing: boolean;
}

export function layoutOf(plan: readonly Planned[]): RestoreLayout {
  const files = plan.filter((p): p is FilePlan => p.kind === 'file');
  const origins = plan.filter((p): p is OriginPlan => p.kind === 'origin');
  const skipped = plan.filter((p): p is SkipPlan => p.kind === 'skip');
  const first = plan.find((p): p is FilePlan | OriginPlan => p.kind !== 'skip') ?? null;
  const listing = files.length > 1 || (files.length === 1 && first?.kind === 'origin');
  return { files, origins, skipped, first, listing };
}
