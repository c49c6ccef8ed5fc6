import { describe, expect, it } from 'vitest';
import { applyHandleDrag, type DragRecord } from './drag';
import { handleAt, selectionFrame, selectionHandles, selectionPivot } from './selection';
import { estimateMeasure, type Annotation, type Point } from './types';

const black = { r: 0, g: 0, b: 0, a: 255 };
const picture: Annotation = { kind: 'image', id: 'p', bounds: { x: 0, y: 0, width: 200, height: 100 }, src: 'data:' };
const box: Annotation = { kind: 'rect', id: 'p', bounds: { x: 0, y: 0, width: 200, height: 100 }, stroke: { color: black, width: 2 } };

function dragOf(list: Annotation[], ids: string[], start: Point, shift = false): DragRecord {
  const selected = list.filter((a) => ids.includes(a.id));
  return { list, ids: new Set(ids), frame: selectionFrame(selected, estimateMeasure), pivot: selectionPivot(selected, estimateMeasure), start, shift };
}

describe('a corner drag', () => {
  // The south-east corner dragged from (200, 100) to (300, 120): x grows by half, y by a fifth.
  it.each([
    ['a picture keeps its proportions', picture, false, { x: 0, y: 0, width: 300, height: 150 }],
    ['a picture with Shift stretches', picture, true, { x: 0, y: 0, width: 300, height: 120 }],
    ['a rectangle stretches', box, false, { x: 0, y: 0, width: 300, height: 120 }],
    ['a rectangle with Shift keeps its proportions', box, true, { x: 0, y: 0, width: 300, height: 150 }],
  ] as const)('%s', (_, a, shift, expected) => {
    const [moved] = applyHandleDrag({ kind: 'resize', h: 'se' }, dragOf([a], ['p'], { x: 200, y: 100 }, shift), { x: 300, y: 120 });
    expect((moved as { bounds: unknown }).bounds).toEqual(expected);
  });

  it('flips a side dragged past its opposite and keeps a turned box in its place', () => {
    const [flipped] = applyHandleDrag({ kind: 'resize', h: 'e' }, dragOf([box], ['p'], { x: 200, y: 50 }), { x: -50, y: 70 });
    expect((flipped as { bounds: unknown }).bounds).toEqual({ x: -50, y: 0, width: 50, height: 100 });
    // Turned 90° about (100, 50): its east side is drawn at the bottom; pulling it down 20 widens it.
    const turned = { ...box, rotation: 90 } as Annotation;
    const [wider] = applyHandleDrag({ kind: 'resize', h: 'e' }, dragOf([turned], ['p'], { x: 100, y: 150 }), { x: 100, y: 170 });
    const b = (wider as { bounds: { x: number; y: number; width: number; height: number } }).bounds;
    expect([b.width, b.height, b.x + b.width / 2, b.y + b.height / 2].map((v) => Math.round(v * 1e9) / 1e9)).toEqual([220, 100, 100, 60]);
    expect((wider as { rotation: number }).rotation).toBe(90);
  });
});

describe('scaling a group by a corner', () => {
  const group: Annotation[] = [
    { kind: 'marker', id: 'm', position: { x: 0, y: 0 }, number: 1, color: black, radius: 10 },
    { kind: 'text', id: 't', position: { x: 80, y: 80 }, content: 'a', color: black, size: 20, },
    { kind: 'redaction', id: 'r', bounds: { x: 0, y: 0, width: 10, height: 10 } },
  ];
  const drag = dragOf(group, ['m', 't', 'r'], { x: 200, y: 100 });
  const radiusAfter = (to: Point) => (applyHandleDrag({ kind: 'scale', h: 'se' }, drag, to)[0] as { radius: number }).radius;

  it.each([
    ['twice as far', 2],
    ['a thousandth as far: stops at 2 %', 0.02],
    ['a hundred times as far: stops at 50 times', 50],
  ] as const)('%s', (_, expected) => {
    const factor = _.startsWith('twice') ? 2 : _.startsWith('a thousandth') ? 0.001 : 100;
    const to = { x: drag.pivot.x + (200 - drag.pivot.x) * factor, y: drag.pivot.y + (100 - drag.pivot.y) * factor };
    expect(radiusAfter(to)).toBeCloseTo(10 * expected, 9);
  });

  it('leaves redactions and stroke widths alone', () => {
    const scaled = applyHandleDrag({ kind: 'scale', h: 'se' }, drag, { x: 2 * 200 - drag.pivot.x, y: 2 * 100 - drag.pivot.y });
    expect(scaled[2]).toBe(group[2]);
    expect((scaled[1] as { size: number }).size).toBeCloseTo(40, 9);
  });
});

describe('turning with Shift', () => {
  const marker: Annotation = { kind: 'marker', id: 'm', position: { x: 100, y: 100 }, number: 1, color: black, radius: 10, rotation: 7 };
  it.each([[5, 15], [20, 30], [-10, 0], [170, 180], [175, 180], [-190, 180], [-200, 165]])('from 7° by %d° lands on %d°', (by, expected) => {
    const drag = dragOf([marker], ['m'], { x: 200, y: 100 }, true);
    const r = (by * Math.PI) / 180;
    const [turned] = applyHandleDrag({ kind: 'rotate' }, drag, { x: 100 + 100 * Math.cos(r), y: 100 + 100 * Math.sin(r) });
    expect((turned as { rotation?: number }).rotation ?? 0).toBeCloseTo(expected, 9);
  });

  it('never turns a redaction, and a redaction alone has no turn handle', () => {
    const redaction: Annotation = { kind: 'redaction', id: 'r', bounds: { x: 0, y: 0, width: 10, height: 10 } };
    const handles = selectionHandles([redaction], 1, estimateMeasure);
    expect(handles.map((h) => h.kind)).toEqual(Array(8).fill('resize'));
    expect(applyHandleDrag({ kind: 'rotate' }, dragOf([redaction], ['r'], { x: 20, y: 5 }), { x: 5, y: 20 })[0]).toBe(redaction);
  });
});

it('keeps a bent arrow\'s curve when an end is dragged, and snaps the end with Shift', () => {
  const arrow: Annotation = { kind: 'arrow', id: 'a', start: { x: 0, y: 0 }, end: { x: 100, y: 0 }, via: { x: 50, y: 20 }, stroke: { color: black, width: 4 } };
  const [moved] = applyHandleDrag({ kind: 'end', which: 'end' }, dragOf([arrow], ['a'], { x: 100, y: 0 }), { x: 0, y: 200 });
  const via = (moved as { via: Point }).via;
  expect(via.x).toBeCloseTo(-40, 9);
  expect(via.y).toBeCloseTo(100, 9);
  const [snapped] = applyHandleDrag({ kind: 'end', which: 'end' }, dragOf([{ ...arrow, via: null }], ['a'], { x: 100, y: 0 }, true), { x: 100, y: 84 });
  const end = (snapped as { end: Point }).end;
  expect(end.x).toBeCloseTo(92, 9);
  expect(end.y).toBeCloseTo(92, 9);
});

it('puts the handles where the frame is drawn and finds the nearest within reach', () => {
  const turned = { ...box, rotation: 90 } as Annotation;
  const handles = selectionHandles([turned], 2, estimateMeasure);
  const rotate = handles.find((h) => h.kind === 'rotate')!;
  // The top edge's middle (100, 0) turned 90° about (100, 50) lies at (150, 50); 12 picture pixels further out.
  expect(rotate.at.x).toBeCloseTo(162, 9);
  expect(rotate.at.y).toBeCloseTo(50, 9);
  expect(handles.find((h) => h.kind === 'resize' && h.h === 'e')!.cursor).toBe('ns-resize');
  expect(handles.find((h) => h.kind === 'resize' && h.h === 'ne')!.cursor).toBe('nwse-resize');
  expect(handleAt(handles, { x: 167, y: 50 }, 2)?.kind).toBe('rotate');
  expect(handleAt(handles, { x: 168, y: 50 }, 2)).toBeNull();
});
