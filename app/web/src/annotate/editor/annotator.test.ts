import { describe, expect, it, vi } from 'vitest';
import { estimateMeasure, type Annotation } from '../geometry/types';
import { Annotator, type AnnotatorHost, type GuardAnswer } from './annotator';
import type { DocState } from './history';
import { DEFAULT_STYLE } from './style';

const picture = { docId: 1, path: '/p.png', width: 600, height: 300 };
const red = { r: 232, g: 48, b: 48, a: 255 };
const arrow = (id: string, x = 10): Annotation => ({ id, kind: 'arrow', start: { x, y: 10 }, end: { x: x + 40, y: 30 }, stroke: { color: red, width: 6 } });

function editor(now = () => 0) {
  const forks: DocState[] = [];
  const host: AnnotatorHost = { now, measure: estimateMeasure, fork: (s) => forks.push(s), storeStyle: () => undefined };
  const annotator = new Annotator(host, DEFAULT_STYLE);
  annotator.restore({ present: { list: [], crop: null, image: null }, past: [], future: [], leftBehind: false }, picture);
  return { annotator, forks };
}

const ids = (a: Annotator) => a.annotations.map((x) => x.id);
const settled = () => new Promise((done) => setTimeout(done, 0));

describe('the future guard', () => {
  it.each([
    ['continue', ['a', 'b'], 0],
    ['cancel', ['a'], 0],
    ['fork', ['a'], 1],
  ] as [GuardAnswer, string[], number][])('after going back two steps, %s', async (answer, after, forked) => {
    const { annotator, forks } = editor();
    for (const id of ['a', 'x', 'y']) annotator.add(arrow(id));
    annotator.goToStep(1);
    const guard = vi.fn(async () => answer);
    annotator.setFutureGuard(guard);
    annotator.add(arrow('b'));
    await settled();
    expect(guard).toHaveBeenCalledWith(2);
    expect(ids(annotator)).toEqual(after);
    expect(annotator.timeline.states).toHaveLength(answer === 'continue' ? 3 : 4);
    expect(forks.map((s) => s.list.map((x) => x.id))).toEqual(forked ? [['a', 'b']] : []);
  });

  it('is not asked after an undo, nor without a jump back', async () => {
    const { annotator } = editor();
    const guard = vi.fn(async (): Promise<GuardAnswer> => 'cancel');
    annotator.setFutureGuard(guard);
    annotator.add(arrow('a'));
    annotator.add(arrow('x'));
    annotator.undo();
    annotator.add(arrow('b'));
    await settled();
    expect(guard).not.toHaveBeenCalled();
    expect(ids(annotator)).toEqual(['a', 'b']);
  });
});

describe('nudges', () => {
  it('merge into one undo step when less than 600 ms apart', () => {
    let clock = 0;
    const { annotator } = editor(() => clock);
    annotator.add(arrow('a'));
    annotator.select(['a']);
    for (const at of [1000, 1300, 1850]) {
      clock = at;
      annotator.nudge(1, 0);
    }
    clock = 3000;
    annotator.nudge(0, 5);
    const start = () => (annotator.annotations[0] as Extract<Annotation, { kind: 'arrow' }>).start;
    expect(start()).toEqual({ x: 13, y: 15 });
    annotator.undo();
    expect(start()).toEqual({ x: 13, y: 10 });
    annotator.undo();
    expect(start()).toEqual({ x: 10, y: 10 });
  });

  it.each([['pending', new Promise<GuardAnswer>(() => undefined)], ['cancelled', Promise.resolve<GuardAnswer>('cancel')]])(
    'never rewrite the present in place while the future guard\'s answer is %s', async (_, answer) => {
      const { annotator } = editor();
      for (const id of ['a', 'x']) annotator.add(arrow(id));
      annotator.goToStep(1);
      annotator.setFutureGuard(() => answer);
      annotator.select(['a']);
      annotator.nudge(1, 0);
      await settled();
      annotator.nudge(1, 0);
      await settled();
      expect(annotator.annotations).toEqual([arrow('a')]);
      expect(annotator.timeline.states).toHaveLength(3);
    });
});

describe('the annotation clipboard', () => {
  it('offsets the same paste by 2, 4 and 6 units', () => {
    const { annotator } = editor();
    annotator.add(arrow('a'));
    annotator.select(['a']);
    const text = annotator.copySelection();
    for (let n = 0; n < 3; n++) expect(annotator.pasteText(text, null)).toBe(true);
    const starts = annotator.annotations.map((a) => (a as Extract<Annotation, { kind: 'arrow' }>).start.x);
    expect(starts).toEqual([10, 14, 18, 22]);
    expect(annotator.selectedIds).toEqual([annotator.annotations[3].id]);
    expect(annotator.pasteText('just words', null)).toBe(false);
  });
});

describe('a pasted picture', () => {
  const png = 'data:image/png;base64,iVBORw0KGgo=';
  it('fits within 80 % of the picture, never enlarged, centred in view and kept on the picture', () => {
    const { annotator } = editor();
    expect(annotator.pastePicture({ dataUrl: png, width: 1200, height: 100 }, { x: 300, y: 150 })).toBe(true);
    expect(annotator.pastePicture({ dataUrl: png, width: 40, height: 20 }, { x: 590, y: 5 })).toBe(true);
    expect(annotator.annotations.map((a) => 'bounds' in a && a.bounds)).toEqual([
      { x: 60, y: 130, width: 480, height: 40 }, { x: 560, y: 0, width: 40, height: 20 },
    ]);
    expect(annotator.selectedIds).toEqual([annotator.annotations[1].id]);
  });

  it.each([
    ['a file named in place of PNG data', { dataUrl: 'file:///etc/passwd', width: 4, height: 4 }],
    ['no size', { dataUrl: png, width: 0, height: 4 }],
  ])('is refused: %s', (_, layer) => {
    const { annotator } = editor();
    expect(annotator.pastePicture(layer, null)).toBe(false);
    expect(annotator.annotations).toEqual([]);
  });
});

describe('texts', () => {
  it('adds a new text that is not blank and deletes an edited one left blank', () => {
    const { annotator } = editor();
    annotator.setTool('text');
    annotator.openNewText({ x: 50, y: 60 });
    const first = annotator.editor!;
    expect(first.anchor).toEqual({ x: 50, y: 60 - 0.5 * first.size });
    annotator.commitText('  ', first.key);
    expect(annotator.annotations).toEqual([]);
    annotator.openNewText({ x: 50, y: 60 });
    annotator.commitText('Hello', annotator.editor!.key);
    const [text] = annotator.annotations;
    expect(text).toMatchObject({ kind: 'text', content: 'Hello', size: first.size });
    annotator.editText(text.id);
    const stale = annotator.editor!.key - 1;
    annotator.commitText('', stale);
    expect(annotator.annotations).toHaveLength(1);
    annotator.commitText('', annotator.editor!.key);
    expect(annotator.annotations).toEqual([]);
  });

  it('queues a second editor until the first is done', () => {
    const { annotator } = editor();
    annotator.openNewText({ x: 0, y: 0 });
    const first = annotator.editor!.key;
    annotator.openNewText({ x: 90, y: 90 });
    expect(annotator.editor!.key).toBe(first);
    annotator.cancelText(first);
    expect(annotator.editor!.anchor.x).toBe(90);
  });
});

describe('selection operations', () => {
  it.each([
    ['front', ['a', 'c'], ['b', 'd', 'a', 'c']],
    ['back', ['b', 'd'], ['b', 'd', 'a', 'c']],
    ['forward', ['a', 'c'], ['b', 'a', 'd', 'c']],
    ['backward', ['a', 'c'], ['a', 'c', 'b', 'd']],
    ['backward', ['a', 'b'], ['a', 'b', 'c', 'd']],
    ['front', ['c', 'd'], ['a', 'b', 'c', 'd']],
  ] as const)('arrange %s of %j', (where, selected, expected) => {
    const { annotator } = editor();
    for (const id of ['a', 'b', 'c', 'd']) annotator.add(arrow(id));
    annotator.select(selected);
    const steps = annotator.timeline.states.length;
    annotator.arrange(where);
    expect(ids(annotator)).toEqual(expected);
    const moved = expected.join() !== 'a,b,c,d';
    expect(annotator.timeline.states.length).toBe(moved ? steps + 1 : steps);
  });

  it('restyles the selection as one step and copies the first selected style into the tool', () => {
    const { annotator } = editor();
    annotator.add(arrow('a'));
    annotator.select(['a']);
    expect(annotator.style.color).toEqual(red);
    annotator.setStyle({ size: 'm' });
    expect(annotator.annotations[0]).toMatchObject({ stroke: { width: expect.closeTo(3 * 2 * 1.6) } });
    annotator.undo();
    expect(annotator.annotations[0]).toMatchObject({ stroke: { width: 6 } });
  });

  it('duplicates the selection two units down and right, and clears all but link notes', () => {
    const { annotator } = editor();
    const note: Annotation = { id: 'n', kind: 'highlight', bounds: { x: 0, y: 0, width: 5, height: 5 }, color: red, link: { url: 'https://example.org/' } };
    annotator.insertAnnotations([arrow('a'), note], false);
    annotator.select(['a']);
    annotator.duplicateSelected();
    expect(annotator.annotations[2]).toMatchObject({ kind: 'arrow', start: { x: 14, y: 14 } });
    expect(annotator.selectedIds).toEqual([annotator.annotations[2].id]);
    annotator.clear();
    expect(ids(annotator)).toEqual(['n']);
    expect(annotator.selectedIds).toEqual([]);
  });

  it('places a stamp selected with the select tool, in the label of its kind', () => {
    const { annotator } = editor();
    annotator.armStamp({ type: 'stamp', stamp: 'warning' });
    expect(annotator.tool).toBe('stamp');
    annotator.setAnnotationsHidden(true);
    annotator.place({ type: 'stamp', stamp: 'warning' }, { x: 30, y: 40 });
    expect(annotator.annotations[0]).toMatchObject({ kind: 'stamp', label: 'Warning', symbol: 'exclamation', radius: 5 * 2 * 2.4 });
    expect([annotator.tool, annotator.annotationsHidden, annotator.selectedIds]).toEqual(['select', false, [annotator.annotations[0].id]]);
  });

  it('gives new texts, the open editor and the selected texts the text background', () => {
    const { annotator } = editor();
    const yellow = { r: 255, g: 204, b: 0, a: 255 };
    annotator.openNewText({ x: 5, y: 5 });
    annotator.commitText('One', annotator.editor!.key);
    annotator.select([annotator.annotations[0].id]);
    annotator.openNewText({ x: 50, y: 50 });
    annotator.setTextBackground(yellow);
    annotator.commitText('Two', annotator.editor!.key);
    expect(annotator.annotations.map((a) => a.kind === 'text' && a.background)).toEqual([yellow, yellow]);
  });
});
