// The grid's stored choices: the sort every listing of the window is shown in, and the thumbnail size.

import { readJsonSetting, writeSetting } from '../storage';
import { tKey } from '../i18n/tKey';

export type SortKey = 'name' | 'modified' | 'size' | 'dimensions';

export interface Sort {
  key: SortKey;
  descending: boolean;
}

export const SORT_LABELS: Record<SortKey, string> = {
  name: tKey('Name'), modified: tKey('Date modified'), size: tKey('File size'), dimensions: tKey('Dimensions'),
};

export const DEFAULT_SORT: Sort = { key: 'name', descending: false };

const SORT_KEY = 'tavrik.grid.sort';
const THUMB_KEY = 'tavrik.grid.thumb';

export const THUMB_MIN = 96;
export const THUMB_MAX = 256;
export const THUMB_STEP = 8;
const THUMB_DEFAULT = 160;

export function readSort(): Sort {
  const value = readJsonSetting(SORT_KEY) as Partial<Sort> | null | undefined;
  const key = value?.key;
  if (typeof key !== 'string' || !Object.hasOwn(SORT_LABELS, key) || typeof value?.descending !== 'boolean') return DEFAULT_SORT;
  return { key: key as SortKey, descending: value.descending };
}

export function writeSort(sort: Sort): void {
  writeSetting(SORT_KEY, JSON.stringify(sort));
}

// Any number lands on the slider's steps; a value that is no number at all starts from the smallest.
export function thumbSize(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return THUMB_MIN;
  const stepped = THUMB_MIN + Math.round((value - THUMB_MIN) / THUMB_STEP) * THUMB_STEP;
  return Math.min(THUMB_MAX, Math.max(THUMB_MIN, stepped));
}

export function readThumbSize(): number {
  const value = readJsonSetting(THUMB_KEY);
  return value === undefined ? THUMB_DEFAULT : thumbSize(value);
}

export function writeThumbSize(size: number): void {
  writeSetting(THUMB_KEY, JSON.stringify(thumbSize(size)));
}
