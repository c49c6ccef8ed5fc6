import { describe, expect, it } from 'vitest';
import { Annotator } from '../annotate/editor/annotator';
import { estimateMeasure, type Annotation, type Rect } from '../annotate/geometry/types';
import { WindowController, type WindowCalls } from '../main/windowController';
import { exportSnapshot, shownSnapshot } from './exportSnapshot';

const yellow = { r: 255, g: 220, b: 0, a: 128 };
const box = (id: string, bounds: Rect): Annotation => ({ id, kind: 'rect', bounds, stroke: null });
const picture = { docId: 3, width: 100, height: 80 };

// [what, annotations, crop, growth, expected padding, expected size]
const cases: Array<[string, Annotation[], Rect | null, boolean, object | null, [number, number]]> = [
  ['annotations inside add nothing', [box('a', { x: 10, y: 10, width: 20, height: 20 })], null, true, null, [100, 80]],
  ['an overhang on the left and top is floored',
    [box('a', { x: -10.5, y: -3.2, width: 20, height: 20 })], null, true, { left: 11, top: 4, right: 0, bottom: 0 }, [111, 84]],
  ['an overhang on the right and bottom is ceiled',
    [box('a', { x: 90, y: 70, width: 20.2, height: 15 })], null, true, { left: 0, top: 0, right: 11, bottom: 5 }, [111, 85]],
  ['the stroke counts', [{ id: 's', kind: 'rect', bounds: { x: 0, y: 0, width: 100, height: 80 }, stroke: { color: yellow, width: 4 } }],
    null, true, { left: 2, top: 2, right: 2, bottom: 2 }, [104, 84]],
  ['a rounding hair is not a pixel', [box('a', { x: -0.0000004, y: 0, width: 100.0000007, height: 80.0000009 })], null, true, null, [100, 80]],
  ['redactions never grow the picture',
    [{ id: 'r', kind: 'redaction', bounds: { x: -30, y: -30, width: 200, height: 200 } }], null, true, null, [100, 80]],
  ['link notes never grow the picture',
    [{ id: 'l', kind: 'highlight', bounds: { x: 90, y: 0, width: 40, height: 10 }, color: yellow, link: { url: 'https://x.test' } }],
    null, true, null, [100, 80]],
  ['a plain highlight does', [{ id: 'h', kind: 'highlight', bounds: { x: 90, y: 0, width: 40, height: 10 }, color: yellow, link: null }],
    null, true, { left: 0, top: 0, right: 30, bottom: 0 }, [130, 80]],
  ['a crop alone decides', [box('a', { x: -50, y: -50, width: 300, height: 300 })], { x: 5, y: 5, width: 40.4, height: 30.6 }, true, null, [40, 31]],
  ['a sliver of a crop is still one pixel', [], { x: 5, y: 5, width: 0.2, height: 0.4 }, true, null, [1, 1]],
  ['no growth where it is not allowed', [box('a', { x: -50, y: -50, width: 300, height: 300 })], null, false, null, [100, 80]],
];

describe('the export snapshot', () => {
  it.each(cases)('%s', (_, annotations, crop, growth, pad, [width, height]) => {
    const snapshot = exportSnapshot(picture, annotations, crop, growth, estimateMeasure);
    expect(snapshot.pad).toEqual(pad);
    expect([snapshot.width, snapshot.height]).toEqual([width, height]);
    expect(snapshot.crop).toEqual(crop);
    expect(snapshot.pictureAnnotations).toBe(annotations);
  });

  it('shifts what it renders by the padding and keeps the drawn annotations as they are', () => {
    const arrow: Annotation = { id: 'x', kind: 'arrow', start: { x: -20, y: 10 }, end: { x: 50, y: -5 }, stroke: { color: yellow, width: 0 }, head: false };
    const inside = box('b', { x: 10, y: 10, width: 5, height: 5 });
    const snapshot = exportSnapshot(picture, [arrow, inside], null, true, estimateMeasure);
    expect(snapshot.pad).toEqual({ left: 20, top: 5, right: 0, bottom: 0 });
    expect(snapshot.annotations).toEqual([
      { ...arrow, start: { x: 0, y: 15 }, end: { x: 70, y: 0 } },
      box('b', { x: 30, y: 15, width: 5, height: 5 }),
    ]);
    expect(snapshot.pictureAnnotations).toEqual([arrow, inside]);
  });
});

describe('the snapshot of the shown picture', () => {
  const reaching = box('a', { x: -10, y: 0, width: 20, height: 10 });
  const show = (summary: object) => {
    const controller = new WindowController(new Proxy({}, { get: () => async () => undefined }) as WindowCalls);
    const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined });
    const opened = { docId: 9, width: 100, height: 80, format: 'png', path: '/home/me/a.png', ...summary };
    controller.workspace.show(opened);
    annotator.restore({ present: { list: [reaching], crop: null, image: null }, past: [], future: [], leftBehind: false }, opened);
    return shownSnapshot(controller.workspace, annotator);
  };

  it.each([
    ['a still picture grows', {}, 10],
    ['a PDF page does not', { format: 'pdf' }, null],
    ['a picture of the PDF page folder does not', { path: '/tmp/Lorvane-pdf/1-ab/x p0001.png' }, null],
    ['an animation does not', { format: 'gif' }, null],
    ['a video does not', { format: 'video' }, null],
  ])('%s', (_, summary, left) => {
    const snapshot = show(summary);
    expect(snapshot?.docId).toBe(9);
    expect(snapshot?.pad?.left ?? null).toBe(left);
  });
});
