// What a fork of a history state asks the core for: the state's picture, the file it came from when
// the picture is that file as it is on disk, and a name that says it is a fork.

import type { ImageSummary, Rect } from '../../backend/records';
import type { Annotation } from '../geometry/types';
import type { DocState } from './history';

export interface ForkRequest {
  docId: number;
  sourcePath: string | null;
  annotations: readonly Annotation[];
  crop: Rect | null;
  name: string;
}

const stem = (fileName: string) => fileName.replace(/\.[^./]*$/, '') || fileName;

export function forkRequest(state: DocState, opened: ImageSummary, fileName: string, forkWord: string): ForkRequest | null {
  const picture = state.image ?? opened;
  if (typeof picture.docId !== 'number') return null;
  const ownFile = !state.image && opened.derived !== true && opened.restored !== true && opened.layered !== true
    && typeof opened.path === 'string' && opened.path.startsWith('/');
  return {
    docId: picture.docId,
    sourcePath: ownFile ? (opened.path as string) : null,
    annotations: state.list,
    crop: state.crop,
    name: `${stem(fileName)} (${forkWord})`,
  };
}
