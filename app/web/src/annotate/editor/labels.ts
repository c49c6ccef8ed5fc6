// The history panel's name for each state: what changed from the state before it.

import { t } from '../../i18n';
import { isLinkNote, type Annotation, type Rect } from '../geometry/types';
import type { DocState } from './history';
import { tKey } from '../../i18n/tKey';

const KIND_NAMES: Record<Annotation['kind'], string> = {
  arrow: tKey('Arrow'), rect: tKey('Rectangle'), ellipse: tKey('Ellipse'), text: tKey('Text'), marker: tKey('Step'), stamp: tKey('Stamp'), emoji: tKey('Emoji'),
  highlight: tKey('Highlight'), pen: tKey('Drawing'), redaction: tKey('Obscured area'), image: tKey('Image'),
};

const POSITION_FIELDS = new Set(['position', 'bounds', 'start', 'end', 'via', 'points', 'x', 'y']);

const kindName = (a: Annotation) => t(a.kind === 'arrow' && a.head === false ? 'Line' : KIND_NAMES[a.kind]);

const sameRect = (a: Rect | null, b: Rect | null) => JSON.stringify(a) === JSON.stringify(b);

function withoutPositions(a: Annotation): string {
  return JSON.stringify(Object.fromEntries(Object.entries(a).filter(([key]) => !POSITION_FIELDS.has(key))));
}

function counted(one: string, many: string, items: readonly Annotation[]): string {
  return items.length === 1 ? t(one, { what: kindName(items[0]) }) : t(many, { n: items.length });
}

export function stepLabel(before: DocState, after: DocState): string {
  if (before.image !== after.image) return after.image ? t('Image edited') : t('Original image');
  if (!sameRect(before.crop, after.crop)) return after.crop ? t('Cropped') : t('Crop removed');
  const earlier = new Map(before.list.map((a) => [a.id, a]));
  const later = new Map(after.list.map((a) => [a.id, a]));
  const added = after.list.filter((a) => !earlier.has(a.id));
  const removed = before.list.filter((a) => !later.has(a.id));
  const changed = after.list.filter((a) => earlier.has(a.id) && JSON.stringify(earlier.get(a.id)) !== JSON.stringify(a));
  const touched = [...added, ...removed, ...changed];
  if (touched.length && touched.every(isLinkNote)) {
    return !added.length && !changed.length ? t('Link removed') : !removed.length && !changed.length ? t('Link added') : t('Link changed');
  }
  if (added.length === 1 && added[0].kind === 'text' && removed.length === 1 && removed[0].kind === 'rect' && !changed.length) {
    return t('Text replaced');
  }
  if (added.length && !removed.length && !changed.length) return counted(tKey('Added {what}'), tKey('Added {n} items'), added);
  if (removed.length && !added.length && !changed.length) return counted(tKey('Deleted {what}'), tKey('Deleted {n} items'), removed);
  if (changed.length && !added.length && !removed.length) {
    const moved = changed.every((a) => withoutPositions(a) === withoutPositions(earlier.get(a.id)!));
    return moved ? counted(tKey('Moved {what}'), tKey('Moved {n} items'), changed) : counted(tKey('Changed {what}'), tKey('Changed {n} items'), changed);
  }
  if (!touched.length && before.list.map((a) => a.id).join('\n') !== after.list.map((a) => a.id).join('\n')) return t('Reordered');
  return t('Edited');
}

// Oldest first, the first being the opened state.
export const timelineLabels = (states: readonly DocState[]): string[] =>
  states.map((state, k) => (k === 0 ? t('Opened') : stepLabel(states[k - 1], state)));
