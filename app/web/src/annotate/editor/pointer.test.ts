import { describe, expect, it } from 'vitest';
import { estimateMeasure, type Annotation } from '../geometry/types';
import { Annotator } from './annotator';
import { PointerTool, type Modifiers } from './pointer';
import { DEFAULT_STYLE } from './style';

const picture = { docId: 1, path: '/p.png', width: 600, height: 300 };
const black = { r: 0, g: 0, b: 0, a: 255 };
// A line 2 px wide from (100, 100) to (300, 100): its edge lies 1 px from its middle.
const line: Annotation = { id: 'line', kind: 'arrow', start: { x: 100, y: 100 }, end: { x: 300, y: 100 }, head: false, stroke: { color: black, width: 2 } };
const box: Annotation = { id: 'box', kind: 'rect', bounds: { x: 400, y: 50, width: 100, height: 100 }, stroke: { color: black, width: 2 } };
const plain: Modifiers = { scale: 1, shift: false, alt: false, mod: false };

function setUp(scale = 1) {
  const editor = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
  editor.restore({ present: { list: [line, box], crop: null, image: null }, past: [], future: [], leftBehind: false }, picture);
  const pointer = new PointerTool(editor);
  const m = { ...plain, scale };
  const drag = (from: { x: number; y: number }, to: { x: number; y: number }, mods: Partial<Modifiers> = {}) => {
    pointer.down(from, { ...m, ...mods });
    pointer.move({ x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 }, { ...m, ...mods });
    pointer.up(to, { ...m, ...mods });
  };
  return { editor, pointer, drag };
}

const ids = (e: Annotator) => e.annotations.map((a) => a.id);

describe('pressing with a drawing tool', () => {
  it.each([
    ['4 px from an arrow grabs and moves it', 1, 105, false],
    ['5 px from it draws a new arrow', 1, 106, true],
    ['4 screen px at 2× zoom grab it', 2, 103, false],
    ['5 screen px at 2× zoom draw', 2, 103.5, true],
  ])('%s', (_, scale, y, draws) => {
    const { editor, drag } = setUp(scale);
    editor.setTool('arrow');
    drag({ x: 200, y }, { x: 200, y: y + 40 });
    if (draws) {
      expect(ids(editor)).toHaveLength(3);
      expect(editor.annotations[2]).toMatchObject({ kind: 'arrow', start: { x: 200, y }, end: { x: 200, y: y + 40 } });
    } else {
      expect(ids(editor)).toEqual(['line', 'box']);
      expect(editor.annotations[0]).toMatchObject({ start: { x: 100, y: 140 }, end: { x: 300, y: 140 } });
      expect(editor.selectedIds).toEqual(['line']);
    }
    editor.undo();
    expect(editor.annotations).toEqual([line, box]);
  });

  it('snaps the drawn arrow as soon as Shift is pressed, without a pointer move', () => {
    const { editor, pointer } = setUp();
    editor.setTool('arrow');
    pointer.down({ x: 10, y: 200 }, plain);
    pointer.move({ x: 60, y: 204 }, plain);
    pointer.modifiersChanged({ shift: true, alt: false, mod: false });
    expect(editor.draft).toMatchObject({ end: { x: 60, y: 200 } });
    pointer.modifiersChanged({ shift: false, alt: false, mod: false });
    expect(editor.draft).toMatchObject({ end: { x: 60, y: 204 } });
  });

  it('adds nothing for a drag without size, and a marker on a click', () => {
    const { editor, drag, pointer } = setUp();
    editor.setTool('shape');
    drag({ x: 10, y: 200 }, { x: 80, y: 200.5 });
    expect(ids(editor)).toEqual(['line', 'box']);
    editor.setTool('marker');
    pointer.down({ x: 20, y: 250 }, plain);
    pointer.up({ x: 20, y: 250 }, plain);
    expect(editor.annotations[2]).toMatchObject({ kind: 'marker', number: 1, position: { x: 20, y: 250 } });
  });
});

describe('the select tool', () => {
  it('moves only after 3 screen pixels and duplicates with Alt', () => {
    const { editor, pointer, drag } = setUp();
    pointer.down({ x: 400, y: 75 }, plain);
    pointer.up({ x: 402, y: 76 }, plain);
    expect(editor.annotations).toEqual([line, box]);
    expect(editor.selectedIds).toEqual(['box']);
    drag({ x: 400, y: 75 }, { x: 420, y: 85 }, { alt: true });
    expect(editor.annotations).toHaveLength(3);
    expect(editor.annotations[1]).toEqual(box);
    expect(editor.annotations[2]).toMatchObject({ kind: 'rect', bounds: { x: 420, y: 60 } });
    expect(editor.selectedIds).toEqual([editor.annotations[2].id]);
  });

  it('selects with a marquee, adds with Shift, and a Shift click on a selected one removes it', () => {
    const { editor, pointer, drag } = setUp();
    drag({ x: 90, y: 90 }, { x: 150, y: 120 });
    expect(editor.selectedIds).toEqual(['line']);
    expect(editor.marquee).toBeNull();
    drag({ x: 390, y: 40 }, { x: 450, y: 60 }, { shift: true });
    expect(editor.selectedIds).toEqual(['line', 'box']);
    pointer.down({ x: 200, y: 100 }, { ...plain, shift: true });
    pointer.up({ x: 200, y: 100 }, { ...plain, shift: true });
    expect(editor.selectedIds).toEqual(['box']);
  });

  it('resizes with a handle as one step, and a cancelled copying move puts the list and the selection back', () => {
    const { editor, pointer, drag } = setUp();
    pointer.down({ x: 400, y: 75 }, plain);
    pointer.up({ x: 400, y: 75 }, plain);
    drag({ x: 500, y: 150 }, { x: 550, y: 170 });
    expect(editor.annotations[1]).toMatchObject({ bounds: { x: 400, y: 50, width: 150, height: 120 } });
    editor.select(['line']);
    pointer.down({ x: 450, y: 52 }, { ...plain, alt: true });
    pointer.move({ x: 480, y: 90 }, { ...plain, alt: true });
    expect(editor.annotations).toHaveLength(3);
    expect(pointer.cancel()).toBe(true);
    expect(editor.annotations[1]).toMatchObject({ bounds: { x: 400, y: 50, width: 150, height: 120 } });
    expect(editor.annotations).toHaveLength(2);
    expect(editor.selectedIds).toEqual(['line']);
    editor.undo();
    expect(editor.annotations).toEqual([line, box]);
  });

  it('scales and turns the selection with a gesture as one step', () => {
    const { editor, pointer } = setUp();
    editor.select(['box']);
    pointer.gestureStart();
    pointer.gestureUpdate(1.5, 30);
    pointer.gestureUpdate(2, 90);
    pointer.gestureEnd();
    const [x, y, width, height, rotation] = (() => {
      const b = editor.annotations[1] as Extract<Annotation, { kind: 'rect' }>;
      return [b.bounds.x, b.bounds.y, b.bounds.width, b.bounds.height, b.rotation];
    })();
    expect([x, y, width, height, rotation].map((v) => Math.round(v! * 1000) / 1000)).toEqual([350, 0, 200, 200, 90]);
    editor.undo();
    expect(editor.annotations).toEqual([line, box]);
  });

  it('clips a redaction resized past the picture', () => {
    const { editor, pointer, drag } = setUp();
    editor.insertAnnotations([{ id: 'x', kind: 'redaction', bounds: { x: 500, y: 200, width: 50, height: 50 } }]);
    drag({ x: 550, y: 250 }, { x: 700, y: 280 });
    expect(editor.annotations.find((a) => a.id === 'x')).toMatchObject({ bounds: { x: 500, y: 200, width: 100, height: 80 } });
    expect(pointer.running).toBe(false);
  });
});
