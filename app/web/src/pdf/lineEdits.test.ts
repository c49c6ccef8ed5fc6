import { describe, expect, it } from 'vitest';
import { Annotator, type LinePick } from '../annotate/editor/annotator';
import { DEFAULT_STYLE } from '../annotate/editor/style';
import { estimateMeasure, type PdfLine } from '../annotate/geometry/types';

const ink = { r: 20, g: 20, b: 20, a: 255 };
const paper = { r: 255, g: 250, b: 240, a: 255 };
const line: PdfLine = { box: { x: 98, y: 180, width: 200, height: 26 }, baseline: 200, text: 'Total: 12 items', family: '"Arial", sans-serif', bold: false, weight: 400, italic: false, tracking: 0, paper };
const pick: LinePick = { line, size: 20, color: ink, at: { x: 100, y: 184 }, caret: 7, word: { start: 7, end: 9 } };

function editor() {
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
  annotator.restore({ present: { list: [], crop: null, image: null }, past: [], future: [], leftBehind: false }, { docId: 1, path: '/tmp/Lorvane-pdf/1-ab/d p0001.png', width: 800, height: 1000 });
  return annotator;
}

const typed = (a: Annotator, content: string) => a.commitText(content, a.editor!.key);

describe('retyping a line of a PDF page', () => {
  it('opens the old text in the line’s place, ink and font, the word under the caret selected when asked', () => {
    const a = editor();
    a.editPdfLine(pick, true);
    expect(a.editor).toMatchObject({ id: null, anchor: { x: 100, y: 184 }, content: 'Total: 12 items', size: 20, color: ink, outline: { a: 0 }, line, selection: { start: 7, end: 9 } });
    a.cancelText(a.editor!.key);
    a.editPdfLine(pick, false);
    expect(a.editor?.selection).toEqual({ start: 7, end: 7 });
  });

  it('adds nothing when the old text is typed back, and one undoable line edit otherwise', () => {
    const a = editor();
    a.editPdfLine(pick, false);
    typed(a, 'Total: 12 items');
    expect(a.annotations).toEqual([]);
    a.editPdfLine(pick, false);
    typed(a, 'Total: 13 items');
    expect(a.annotations).toEqual([expect.objectContaining({ kind: 'text', content: 'Total: 13 items', position: { x: 100, y: 184 }, color: ink, line })]);
    a.undo();
    expect(a.annotations).toEqual([]);
  });

  it('reopens the same line’s edit, keeps a cleared line as paper, and drops the edit when the old text comes back', () => {
    const a = editor();
    a.editPdfLine(pick, false);
    typed(a, 'Total: 13 items');
    const [first] = a.annotations;
    // A pick a little off the first one's baseline, over the same line, is the same line.
    a.editPdfLine({ ...pick, line: { ...line, baseline: 203, box: { ...line.box, x: 150, width: 20 } } }, true);
    expect(a.editor).toMatchObject({ id: first.id, content: 'Total: 13 items' });
    typed(a, '');
    expect(a.annotations).toEqual([expect.objectContaining({ id: first.id, content: '' })]);
    a.editPdfLine(pick, false);
    typed(a, 'Total: 12 items');
    expect(a.annotations).toEqual([]);
  });

  it('keeps a line of ten thousand characters whole', () => {
    const a = editor();
    const long = 'x'.repeat(10_000);
    a.editPdfLine(pick, false);
    typed(a, long);
    expect(a.annotations).toEqual([expect.objectContaining({ content: long })]);
  });

  it('changes links as one step of the history', () => {
    const a = editor();
    a.changeLinks((list) => [...list, { id: 'n', kind: 'highlight', bounds: line.box, color: { r: 0, g: 0, b: 0, a: 0 }, link: { page: 1 } }]);
    expect(a.canUndo).toBe(true);
    a.undo();
    expect(a.annotations).toEqual([]);
  });
});
