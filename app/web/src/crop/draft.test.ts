import { describe, expect, it } from 'vitest';
import type { Rect } from '../annotate/geometry/types';
import { cropOfDraft, grabAt, largestOfRatio, movedDraft, newDraft, resizedDraft, sizedDraft } from './draft';
import { ratioValue } from './ratio';

const picture = { width: 1000, height: 500 };
const draft: Rect = { x: 100, y: 100, width: 200, height: 100 };
const sixteenNine = 16 / 9;

describe('a new draft', () => {
  it.each([
    ['with room, 16:9 widens the drag to its ratio', { x: 100, y: 50 }, { x: 500, y: 150 }, sixteenNine, { x: 100, y: 50, width: 400, height: 225 }],
    ['at the bottom edge, 16:9 shrinks to the room below', { x: 100, y: 400 }, { x: 500, y: 500 }, sixteenNine, { x: 100, y: 400, width: 100 * sixteenNine, height: 100 }],
    ['at the right edge, a tall drag shrinks to the room beside', { x: 900, y: 0 }, { x: 1000, y: 300 }, 1, { x: 900, y: 0, width: 100, height: 100 }],
    ['dragged up and left, it grows that way', { x: 500, y: 300 }, { x: 100, y: 250 }, 2, { x: 100, y: 100, width: 400, height: 200 }],
    ['without a ratio, it spans the drag', { x: 500, y: 300 }, { x: 100, y: 250 }, null, { x: 100, y: 250, width: 400, height: 50 }],
  ])('%s', (_, start, to, ratio, expected) => {
    const r = newDraft(start, to, ratio, false, picture);
    for (const key of ['x', 'y', 'width', 'height'] as const) expect(r[key]).toBeCloseTo(expected[key], 6);
  });

  it('with Shift and no ratio, snaps to the nearest usual ratio', () => {
    expect(newDraft({ x: 0, y: 0 }, { x: 310, y: 200 }, null, true, picture)).toEqual({ x: 0, y: 0, width: 310, height: 310 / 1.5 });
  });
});

describe('a press', () => {
  const whole = { x: 0, y: 0, ...picture };
  it.each([
    ['inside a draft over the whole picture draws a new one', whole, { x: 500, y: 250 }, { kind: 'new' }],
    ['inside a smaller draft moves it', draft, { x: 150, y: 150 }, { kind: 'move' }],
    ['beside a smaller draft draws a new one', draft, { x: 600, y: 300 }, { kind: 'new' }],
    ['near a corner resizes by it (8 screen pixels at scale 2 reach 4 pixels)', draft, { x: 303, y: 202 }, { kind: 'resize', handle: 'se' }],
    ['just out of a handle\'s reach does not', draft, { x: 305, y: 203 }, { kind: 'new' }],
    ['outside the picture on a handle of a smaller draft resizes', { x: 0, y: 100, width: 200, height: 100 }, { x: -3, y: 150 }, { kind: 'resize', handle: 'w' }],
    ['outside the picture on the whole picture\'s handle draws anew', whole, { x: -3, y: 250 }, { kind: 'new' }],
  ])('%s', (_, on, at, grab) => {
    expect(grabAt(on, at, 2, picture)).toEqual(grab);
  });
});

describe('moving and resizing', () => {
  it('keeps a moved draft inside the picture', () => {
    expect(movedDraft(draft, 5000, -5000, picture)).toEqual({ x: 800, y: 0, width: 200, height: 100 });
  });

  it('lets a free side follow the pointer past the opposite one', () => {
    expect(resizedDraft(draft, 'e', { x: 50, y: 0 }, null, false, picture)).toEqual({ x: 50, y: 100, width: 50, height: 100 });
  });

  it('grows a corner with a ratio from the opposite corner', () => {
    expect(resizedDraft(draft, 'se', { x: 500, y: 150 }, 2, false, picture)).toEqual({ x: 100, y: 100, width: 400, height: 200 });
  });

  it('sets the other side of a ratio about the middle, within twice the room to the nearer edge', () => {
    // The middle lies 150 from the top: the height may reach 300 at most, and the width follows.
    expect(resizedDraft(draft, 'e', { x: 1000, y: 0 }, 1, false, picture)).toEqual({ x: 100, y: 0, width: 300, height: 300 });
  });
});

describe('applying', () => {
  it.each([
    ['a draft over the whole picture removes the crop', { x: -0.3, y: 0.2, width: 1000.4, height: 499.6 }, null],
    ['a draft is rounded to whole pixels', { x: 10.4, y: 10.6, width: 99.5, height: 50.2 }, { x: 10, y: 11, width: 100, height: 50 }],
    ['a draft past the edge is moved in', { x: 950, y: 480, width: 100, height: 40 }, { x: 900, y: 460, width: 100, height: 40 }],
    ['a draft that rounds to no width is refused', { x: 10, y: 10, width: 0.4, height: 50 }, 'empty'],
  ])('%s', (_, r, crop) => {
    expect(cropOfDraft(r, picture)).toEqual(crop);
  });
});

describe('the bar\'s shapes', () => {
  it('reshapes to the largest rectangle of a ratio centred in the draft', () => {
    expect(largestOfRatio(draft, 1)).toEqual({ x: 150, y: 100, width: 100, height: 100 });
    expect(largestOfRatio(draft, ratioValue({ id: '16:9', portrait: true }, picture)!)).toMatchObject({ height: 100, width: 56.25 });
  });

  it('sizes the draft from its corner, moving it in to fit', () => {
    expect(sizedDraft(draft, 950.4, 600, picture)).toEqual({ x: 50, y: 0, width: 950, height: 500 });
  });

  it('takes an original ratio that is not a finite positive number as none', () => {
    expect(ratioValue({ id: 'original', portrait: false }, { width: 10, height: 0 })).toBeNull();
    expect(ratioValue({ id: 'original', portrait: true }, picture)).toBe(0.5);
  });
});
