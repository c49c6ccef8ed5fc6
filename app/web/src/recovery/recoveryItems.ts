// What the window hands the recovery store: one item per dirty document, the shown one first. A
// picture without a file is kept by its origin's key and its picture in the store; a file by its path,
// with the facts that later tell whether it changed under the snapshot.

import type { Json } from '../backend/records';
import type { DirtyWork } from '../main/workspace';

export type KeptWork = Pick<DirtyWork, 'key' | 'state' | 'origin'>;

export interface FileFacts {
  modifiedMs: number | null;
  size: number | null;
}

export interface RecoveryItem {
  key: string;
  sourcePath: string | null;
  fileName: string;
  annotations: Json[];
  crop: Json;
  imageDocId: number | null;
  sourceModifiedMs: number | null;
  sourceSize: number | null;
}

const lastComponent = (path: string): string => path.replace(/[\\/]+$/, '').split(/[\\/]/).pop() ?? path;

export function recoveryItem({ key, state, origin }: KeptWork, facts: FileFacts | undefined): RecoveryItem {
  const known = origin === null ? facts : undefined;
  return {
    key: origin?.key ?? key,
    sourcePath: origin === null ? key : null,
    fileName: origin?.fileName ?? lastComponent(key),
    annotations: state.annotations as Json[],
    crop: state.crop as Json,
    // An edited picture is the one to keep; a picture without a file has nothing else to come back on.
    imageDocId: state.editedDocId ?? origin?.docId ?? null,
    sourceModifiedMs: known?.modifiedMs ?? null,
    sourceSize: known?.size ?? null,
  };
}

// The facts of `file_stat`'s answer worth keeping: a missing or unreadable field is unknown.
export function fileFactsOf(answer: unknown): FileFacts | null {
  const { exists, isDir, modifiedMs, size } = (answer ?? {}) as Record<string, unknown>;
  if (exists !== true || isDir === true) return null;
  const number = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
  return { modifiedMs: number(modifiedMs), size: number(size) };
}
