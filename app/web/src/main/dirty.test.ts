import { expect, it } from 'vitest';
import { EMPTY_HISTORY, isDirty, worthKeeping, type Baseline, type HistorySnapshot } from './dirty';

const arrow = { id: 'a1', kind: 'arrow', x: 1 };
const crop = { x: 1, y: 2, width: 30, height: 40 };
const saved = (over: Partial<Exclude<Baseline, 'unsaved'>> = {}): Baseline => ({ annotations: [], crop: null, editedDocId: null, ...over });
const history = (over: Partial<HistorySnapshot> = {}): HistorySnapshot => ({ ...EMPTY_HISTORY, ...over });

it.each<[string, HistorySnapshot, Baseline | undefined, boolean]>([
  ['nothing against no baseline', history(), undefined, false],
  ['a document without a file, even empty', history(), 'unsaved', true],
  ['an annotation against no baseline', history({ annotations: [arrow] }), undefined, true],
  ['the saved annotation as another object with the same JSON', history({ annotations: [{ ...arrow }] }), saved({ annotations: [arrow] }), false],
  ['an annotation moved by one', history({ annotations: [{ ...arrow, x: 2 }] }), saved({ annotations: [arrow] }), true],
  ['one annotation fewer', history(), saved({ annotations: [arrow] }), true],
  ['the saved crop', history({ crop: { ...crop } }), saved({ crop }), false],
  ['a crop one pixel narrower', history({ crop: { ...crop, width: 29 } }), saved({ crop }), true],
  ['a crop against none', history({ crop }), undefined, true],
  ['the crop cleared', history(), saved({ crop }), true],
  ['an edited image', history({ editedDocId: 7 }), undefined, true],
  ['the saved edited image', history({ editedDocId: 7 }), saved({ editedDocId: 7 }), false],
  ['another edited image', history({ editedDocId: 8 }), saved({ editedDocId: 7 }), true],
  ['undo steps alone', history({ undo: [{ editedDocId: null }] }), undefined, false],
])('%s: dirty %s', (_, h, baseline, dirty) => {
  expect(isDirty(h, baseline)).toBe(dirty);
});

it('keeps a left history only when it holds something or is dirty', () => {
  expect(worthKeeping(history(), undefined)).toBe(false);
  expect(worthKeeping(history({ redo: [{ editedDocId: null }] }), undefined)).toBe(true);
  expect(worthKeeping(history(), saved({ crop }))).toBe(true);
  expect(worthKeeping(history(), 'unsaved')).toBe(true);
});
