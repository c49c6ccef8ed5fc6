import { describe, expect, it } from 'vitest';
import { estimateMeasure, type Annotation } from '../geometry/types';
import { Annotator } from './annotator';
import { pixelMarqueeRect, pixelSelectionAtRelease, type MarqueeEnd } from './pixelMarquee';
import { PointerTool, type Modifiers } from './pointer';
import { DEFAULT_STYLE } from './style';

const picture = { width: 600, height: 300 };
const end: MarqueeEnd = { rect: { x: 10.4, y: 20.6, width: 50.2, height: 30 }, moved: 40, additive: false, pixelMarquee: false, modNow: false, caught: 0, picture };

describe('a marquee at its release', () => {
  it.each<[string, Partial<MarqueeEnd>, unknown]>([
    ['over an empty area selects its pixels, snapped outward', {}, { rect: { x: 10, y: 20, width: 51, height: 31 }, shape: 'rect' }],
    ['that caught an annotation selects only that', { caught: 1 }, null],
    ['that caught one, with ⌘ held now, selects pixels as an ellipse', { caught: 1, modNow: true }, { rect: { x: 10, y: 20, width: 51, height: 31 }, shape: 'ellipse' }],
    ['started as a pixel marquee selects pixels whatever it crossed', { caught: 2, pixelMarquee: true }, { rect: { x: 10, y: 20, width: 51, height: 31 }, shape: 'rect' }],
    ['adding to selected annotations selects no pixels', { additive: true, pixelMarquee: true }, null],
    ['moved less than 3 screen pixels selects none', { moved: 2.9 }, null],
    ['reaching past the picture is clipped to it', { rect: { x: -20, y: 280, width: 100, height: 100 } }, { rect: { x: 0, y: 280, width: 80, height: 20 } }],
    ['under 3 × 3 pixels selects none', { rect: { x: 5, y: 5, width: 1.5, height: 40 } }, null],
  ])('%s', (_, change, expected) => {
    const got = pixelSelectionAtRelease({ ...end, ...change });
    if (expected === null) expect(got).toBeNull();
    else expect(got).toMatchObject(expected as object);
  });

  it('keeps a pixel marquee on the picture, and with Shift pulls the pointer back along the drag to keep the ratio', () => {
    expect(pixelMarqueeRect({ x: -10, y: 10 }, { x: 700, y: 400 }, false, picture)).toEqual({ x: 0, y: 10, width: 600, height: 290 });
    const snapped = pixelMarqueeRect({ x: 500, y: 100 }, { x: 700, y: 290 }, true, picture);
    expect(snapped.x + snapped.width).toBeCloseTo(600, 6);
    expect(snapped.width / snapped.height).toBeCloseTo(1, 6);
  });
});

describe('the select tool', () => {
  const black = { r: 0, g: 0, b: 0, a: 255 };
  const arrow: Annotation = { id: 'arrow', kind: 'arrow', start: { x: 100, y: 100 }, end: { x: 300, y: 100 }, stroke: { color: black, width: 4 } };
  const plain: Modifiers = { scale: 1, shift: false, alt: false, mod: false };

  function drag(from: { x: number; y: number }, to: { x: number; y: number }, m: Partial<Modifiers> = {}, allowed = true) {
    const editor = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
    editor.restore({ present: { list: [arrow], crop: null, image: null }, past: [], future: [], leftBehind: false }, { docId: 1, ...picture });
    editor.setPixelAllowed(allowed);
    const pointer = new PointerTool(editor);
    pointer.down(from, { ...plain, ...m });
    pointer.move({ x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 }, { ...plain, ...m });
    pointer.up(to, { ...plain, ...m });
    return editor;
  }

  it('turns a marquee over an empty area into a pixel selection, and one that catches an arrow into its selection', () => {
    const empty = drag({ x: 350, y: 150 }, { x: 450, y: 250 });
    expect([empty.pixelSelection, empty.selectedIds]).toEqual([{ x: 350, y: 150, width: 100, height: 100 }, []]);
    const caught = drag({ x: 50, y: 50 }, { x: 200, y: 150 });
    expect([caught.pixelSelection, caught.selectedIds]).toEqual([null, ['arrow']]);
  });

  it('starts a pixel marquee over an annotation with ⌘ held, drawn as an ellipse, and selects no annotation', () => {
    const editor = drag({ x: 150, y: 100 }, { x: 250, y: 160 }, { mod: true });
    expect([editor.pixelSelection, editor.pixelShape, editor.selectedIds]).toEqual([{ x: 150, y: 100, width: 100, height: 60 }, 'ellipse', []]);
  });

  it('offers no pixel selection where pixels are not allowed', () => {
    expect(drag({ x: 350, y: 150 }, { x: 450, y: 250 }, {}, false).pixelSelection).toBeNull();
  });

  it('lifts the selected pixels by a drag inside them, and moves the landed layer on with the same drag', () => {
    const editor = drag({ x: 350, y: 150 }, { x: 450, y: 250 });
    const layer: Annotation = { id: 'layer', kind: 'image', bounds: { x: 350, y: 150, width: 100, height: 100 }, src: 'data:image/png;base64,' };
    let lifts = 0;
    editor.setPixelLift(() => {
      lifts += 1;
      editor.applyImageEdit({ docId: 2, ...picture }, null, { annotations: [layer] });
      editor.clearPixelSelection();
    });
    const pointer = new PointerTool(editor);
    pointer.down({ x: 400, y: 200 }, plain);
    pointer.move({ x: 402, y: 200 }, plain);
    expect(lifts).toBe(0);
    pointer.move({ x: 410, y: 200 }, plain);
    expect(lifts).toBe(1);
    pointer.move({ x: 430, y: 210 }, plain);
    pointer.up({ x: 430, y: 210 }, plain);
    expect(lifts).toBe(1);
    expect(editor.annotations.find((a) => a.id === 'layer')).toMatchObject({ bounds: { x: 380, y: 160, width: 100, height: 100 } });
    // With Alt the press starts a pixel marquee instead (beside the layer, which a press would grab).
    editor.setPixelSelection({ x: 350, y: 150, width: 100, height: 100 }, 'rect');
    pointer.down({ x: 360, y: 200 }, { ...plain, alt: true });
    pointer.move({ x: 380, y: 230 }, { ...plain, alt: true });
    expect(lifts).toBe(1);
    expect(editor.marquee).not.toBeNull();
  });

  it('drops the pixel selection with another tool', () => {
    const editor = drag({ x: 350, y: 150 }, { x: 450, y: 250 });
    editor.setTool('arrow');
    expect(editor.pixelSelection).toBeNull();
  });
});
