import { describe, expect, it } from 'vitest';
import { Annotator } from '../annotate/editor/annotator';
import { historyOf, EMPTY_STATE } from '../annotate/editor/history';
import { DEFAULT_STYLE } from '../annotate/editor/style';
import { pointMapForEdit, type EditOperation } from '../annotate/geometry/editMap';
import { estimateMeasure, type Rect } from '../annotate/geometry/types';
import { CropTool } from './cropTool';

const picture = { docId: 1, width: 1000, height: 500 };
const scale = { scale: 1, shift: false };

// The window's editor with a picture, its crop tool, and edits that land as the core's would: the
// result sizes are given per op, and a refused op applies nothing.
function cropping(sizes: Record<string, { width: number; height: number } | 'refused'> = {}, shown: Record<string, number> = picture) {
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
  annotator.restore(historyOf(EMPTY_STATE), shown);
  const sent: EditOperation[] = [];
  const told: string[] = [];
  let nextId = 2;
  const tool = new CropTool(annotator, {
    runEdit: async (op) => {
      sent.push(op);
      const size = sizes[op.op];
      const before = annotator.docSize!;
      if (!size || size === 'refused') return false;
      annotator.applyImageEdit({ docId: nextId++, ...size }, pointMapForEdit(op, before, size));
      return true;
    },
    tell: (text) => told.push(text),
  });
  annotator.setTool('crop');
  const drag = (from: { x: number; y: number }, to: { x: number; y: number }, m = scale) => {
    tool.down(from, m);
    tool.move(to, m);
    tool.up(to, m);
  };
  return { annotator, tool, sent, told, drag, steps: () => annotator.snapshot().past.length };
}

describe('choosing the crop tool', () => {
  it('opens a draft over the whole picture, or over the crop; another tool drops it', () => {
    const { annotator, tool } = cropping();
    expect(tool.draft).toEqual({ x: 0, y: 0, width: 1000, height: 500 });
    expect(annotator.isEditing).toBe(true);
    annotator.setTool('arrow');
    expect(tool.draft).toBeNull();
    annotator.setCrop({ x: 10, y: 20, width: 30, height: 40 });
    annotator.setTool('crop');
    expect(tool.draft).toEqual({ x: 10, y: 20, width: 30, height: 40 });
    expect(tool.clip).toBeNull();
    annotator.setTool('select');
    expect(tool.clip).toEqual({ x: 10, y: 20, width: 30, height: 40 });
  });

  it('draws a new draft when dragging inside one over the whole picture', () => {
    const { tool, drag } = cropping();
    drag({ x: 500, y: 200 }, { x: 600, y: 300 });
    expect(tool.draft).toEqual({ x: 500, y: 200, width: 100, height: 100 });
  });

  it('draws 16:9 drafts that fit the room left', () => {
    const { tool, drag } = cropping();
    drag({ x: 900, y: 400 }, { x: 990, y: 480 });
    tool.setRatio({ id: '16:9', portrait: false });
    drag({ x: 100, y: 50 }, { x: 500, y: 150 });
    expect(tool.draft).toEqual({ x: 100, y: 50, width: 400, height: 225 });
    drag({ x: 800, y: 400 }, { x: 1200, y: 500 });
    expect(tool.draft!.width).toBeCloseTo(100 * 16 / 9, 9);
    expect(tool.draft!.height).toBeCloseTo(100, 9);
  });

  it('brings the draft back after a slip smaller than 2 × 2 pixels, and after a cancelled drag', () => {
    const { tool, drag } = cropping();
    drag({ x: 100, y: 100 }, { x: 400, y: 300 });
    const kept = tool.draft;
    drag({ x: 600, y: 400 }, { x: 601.5, y: 450 });
    expect(tool.draft).toEqual(kept);
    tool.down({ x: 200, y: 200 }, scale);
    tool.move({ x: 900, y: 450 }, scale);
    expect(tool.cancelDrag()).toBe(true);
    expect(tool.draft).toEqual(kept);
  });
});

describe('applying the crop', () => {
  it('sets the rounded draft as one step and leaves for select; the same crop again adds no step', () => {
    const { annotator, tool, drag, steps } = cropping();
    drag({ x: 100.2, y: 50.4 }, { x: 300.9, y: 250.2 });
    tool.apply();
    expect(annotator.crop).toEqual({ x: 100, y: 50, width: 201, height: 200 });
    expect(annotator.tool).toBe('select');
    expect(steps()).toBe(1);
    annotator.setTool('crop');
    tool.apply();
    expect(steps()).toBe(1);
  });

  it('removes the crop with a draft over the whole picture', () => {
    const { annotator, tool, steps } = cropping();
    annotator.setCrop({ x: 10, y: 10, width: 100, height: 100 });
    annotator.setTool('select');
    annotator.setTool('crop');
    tool.setSize(1000, 500);
    tool.apply();
    expect(annotator.crop).toBeNull();
    expect(steps()).toBe(2);
  });

  it('refuses a crop that rounds to no width, and keeps the draft and the tool', () => {
    const { annotator, tool, told, steps } = cropping();
    tool.down({ x: 10, y: 10 }, scale);
    tool.move({ x: 10.3, y: 200 }, scale);
    tool.apply();
    expect(told).toEqual(['The crop is empty']);
    expect([annotator.crop, annotator.tool, steps()]).toEqual([null, 'crop', 0]);
  });

  it('keeps the draft when a ratio leaves less than a pixel of it', () => {
    const { tool, told } = cropping({}, { docId: 1, width: 3000, height: 2 });
    tool.setSize(2, 2);
    tool.setRatio({ id: 'original', portrait: false });
    expect(told).toEqual(['This aspect ratio does not fit the crop']);
    expect(tool.draft).toEqual({ x: 0, y: 0, width: 2, height: 2 });
    expect(tool.ratio.id).toBe('free');
  });
});

describe('the tilt', () => {
  it('shrinks a whole-picture draft to the fitting rectangle, and 0 brings the whole picture back', () => {
    const { tool } = cropping();
    tool.setCorrection('tilt', 10);
    expect(tool.draft).toEqual({ x: 125, y: 62.5, width: 750, height: 375 });
    tool.setCorrection('tilt', 20);
    expect(tool.draft!.width).toBeLessThan(750);
    tool.setCorrection('tilt', 0);
    expect(tool.draft).toEqual({ x: 0, y: 0, width: 1000, height: 500 });
  });

  it('remembers a draft drawn under a tilt as the user\'s own', () => {
    const { tool, drag } = cropping();
    tool.setCorrection('tilt', 10);
    drag({ x: 50, y: 20 }, { x: 250, y: 120 });
    const mine: Rect = { x: 50, y: 20, width: 200, height: 100 };
    // Under 5° the fitting rectangle is 854 × 427 at (73, 36.5).
    tool.setCorrection('tilt', 5);
    expect(tool.draft).toEqual({ x: 73, y: 36.5, width: 177, height: 83.5 });
    tool.setCorrection('tilt', 0);
    expect(tool.draft).toEqual(mine);
  });

  it('starts afresh when another picture is shown: no corrections, a draft over the new picture', () => {
    const { annotator, tool } = cropping();
    tool.setCorrection('tilt', 12);
    annotator.restore(historyOf({ ...EMPTY_STATE, crop: { x: 1, y: 2, width: 3, height: 4 } }), { docId: 5, width: 300, height: 200 });
    expect([tool.corrections.tilt, tool.warp, tool.draft]).toEqual([0, null, { x: 1, y: 2, width: 3, height: 4 }]);
  });

  it('previews the corrections only while the draft is open, and forgets them with the tool', () => {
    const { annotator, tool } = cropping();
    tool.setCorrection('vertical', 20);
    expect(tool.warp).not.toBeNull();
    annotator.setTool('select');
    expect([tool.warp, tool.corrections.vertical]).toEqual([null, 0]);
  });
});

describe('applying corrections', () => {
  it('sends the perspective, then the turn with "crop", each its own step, then sets the crop from the draft\'s fractions', async () => {
    const { annotator, tool, sent, drag, steps } = cropping({ perspective: { width: 1000, height: 500 }, rotateAngle: { width: 800, height: 400 } });
    drag({ x: 20, y: 20 }, { x: 520, y: 270 });
    tool.setCorrection('vertical', 45);
    tool.setCorrection('tilt', 5);
    tool.apply();
    expect(annotator.tool).toBe('select');
    expect(tool.applying).toBe(true);
    await expect.poll(() => tool.applying).toBe(false);
    expect(sent.map((op) => op.op)).toEqual(['perspective', 'rotateAngle']);
    expect(sent[1]).toEqual({ op: 'rotateAngle', degrees: 5, fill: 'crop' });
    expect(steps()).toBe(3);
    // Under 5° the fitting rectangle of 1000 × 500 is 854 × 427 at (73, 36.5); the draft keeps its upper
    // left 447 × 233.5, which the 800 × 400 result scales to 418.7 × 218.7.
    expect(annotator.crop).toEqual({ x: 0, y: 0, width: 419, height: 219 });
  });

  it('takes back the perspective when the turn after it is refused, and sets no crop', async () => {
    const { annotator, tool, sent, steps } = cropping({ perspective: { width: 1000, height: 500 }, rotateAngle: 'refused' });
    tool.setCorrection('horizontal', -10);
    tool.setCorrection('tilt', 3);
    tool.apply();
    await expect.poll(() => tool.applying).toBe(false);
    expect(sent.map((op) => op.op)).toEqual(['perspective', 'rotateAngle']);
    expect(annotator.displayDoc).toEqual(picture);
    expect([annotator.crop, annotator.snapshot().future.length, steps()]).toEqual([null, 1, 0]);
  });

  it('reopens the draft on the turned picture after a quarter turn from the bar', async () => {
    const { annotator, tool } = cropping({ rotate: { width: 500, height: 1000 } });
    tool.setCorrection('tilt', 4);
    tool.runImageEdit({ op: 'rotate', quarterTurns: 3 });
    await expect.poll(() => annotator.displayDoc?.docId).toBe(2);
    expect(tool.corrections.tilt).toBe(0);
    expect(tool.draft).toEqual({ x: 0, y: 0, width: 500, height: 1000 });
  });
});
