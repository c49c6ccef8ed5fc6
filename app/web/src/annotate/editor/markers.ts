// Step markers always run consecutively: whatever changed the list, the markers are numbered again so
// that no number is missing or repeated.

import type { Annotation, MarkerAnnotation } from '../geometry/types';

export const FIRST_STEP = 1;
export const LAST_STEP = 999;

const clampStep = (n: number) => Math.min(LAST_STEP, Math.max(FIRST_STEP, Math.round(n)));
const markersOf = (list: readonly Annotation[]) => list.filter((a): a is MarkerAnnotation => a.kind === 'marker');

// By number, ties in list order (the sort is stable).
const byNumber = (markers: readonly MarkerAnnotation[]) => [...markers].sort((a, b) => a.number - b.number);

function numbered(list: readonly Annotation[], order: readonly MarkerAnnotation[], start: number): Annotation[] {
  const from = Math.max(FIRST_STEP, Math.min(start, LAST_STEP - order.length + 1));
  const numbers = new Map(order.map((m, k) => [m.id, from + k]));
  return list.map((a) => (a.kind === 'marker' && numbers.get(a.id) !== a.number ? { ...a, number: numbers.get(a.id)! } : a));
}

// The list after a change from `before`, its markers numbered again.
export function renumberMarkers(before: readonly Annotation[], after: readonly Annotation[]): Annotation[] {
  const markers = markersOf(after);
  if (markers.length === 0) return [...after];
  const earlier = new Map(markersOf(before).map((m) => [m.id, m.number]));
  const existing = markers.filter((m) => earlier.has(m.id));
  const added = markers.filter((m) => !earlier.has(m.id));
  if (existing.some((m) => earlier.get(m.id) !== m.number)) {
    const order = byNumber(markers);
    return numbered(after, order, order[0].number);
  }
  const kept = byNumber(existing);
  const joined = byNumber(added);
  return numbered(after, [...kept, ...joined], (kept[0] ?? joined[0]).number);
}

export function nextStepNumber(list: readonly Annotation[], stored: number): number {
  const markers = markersOf(list);
  return markers.length ? Math.min(LAST_STEP, Math.max(...markers.map((m) => m.number)) + 1) : clampStep(stored);
}

// All markers renumbered so that the next one placed gets n.
export function withNextStep(list: readonly Annotation[], n: number): Annotation[] {
  const order = byNumber(markersOf(list));
  return numbered(list, order, clampStep(n) - order.length);
}

export function withStepNumber(list: readonly Annotation[], id: string, n: number): Annotation[] {
  const order = byNumber(markersOf(list));
  const at = order.findIndex((m) => m.id === id);
  if (at < 0) return [...list];
  const first = order[0].number;
  const last = order[order.length - 1].number;
  const wanted = clampStep(n);
  if ((at === order.length - 1 && wanted > last) || (at === 0 && wanted < first)) {
    return numbered(list, order, first + wanted - order[at].number);
  }
  const place = Math.min(last, Math.max(first, wanted)) - first;
  const moved = order.filter((m) => m.id !== id);
  moved.splice(place, 0, order[at]);
  return numbered(list, moved, first);
}
