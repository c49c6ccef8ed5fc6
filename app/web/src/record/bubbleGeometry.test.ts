import { describe, expect, it } from 'vitest';
import {
  bubbleCursor, cornerAt, cornerResize, defaultFrame, discOf, onRim, rimResize, scaleFrame, snapMove, wheelFactor, type Box,
} from './bubbleGeometry';

// A 200-point disc at (100, 100): its window is 232 points square at (84, 84).
const FRAME: Box = { x: 84, y: 84, w: 232, h: 232 };
const AREA: Box = { x: 0, y: 0, w: 1000, h: 800 };

describe('the camera bubble', () => {
  it('puts its default disc of 180 points 24 points from the area\'s left and bottom', () => {
    expect(discOf(defaultFrame({ x: 50, y: 20, w: 1000, h: 800 }))).toEqual({ x: 74, y: 616, w: 180, h: 180 });
  });

  it('zooms about its centre, within 96 and 640 points', () => {
    expect(wheelFactor(100, false)).toBeCloseTo(Math.exp(-0.6));
    expect(wheelFactor(-10, true)).toBeCloseTo(Math.exp(0.3));
    const grown = discOf(scaleFrame(FRAME, 1.5));
    expect(grown).toEqual({ x: 50, y: 50, w: 300, h: 300 });
    expect(discOf(scaleFrame(FRAME, 10)).w).toBe(640);
    expect(discOf(scaleFrame(FRAME, 0.01)).w).toBe(96);
    expect(scaleFrame(FRAME, 1.00005)).toBe(FRAME);
    // An oval that cannot keep both limits keeps its smaller side at 96.
    const oval = discOf(scaleFrame({ x: 0, y: 0, w: 132, h: 732 }, 0.5));
    expect([oval.w, oval.h]).toEqual([96, 700 * (96 / 100)]);
  });

  it('finds the rim within 10 pixels along the ray from the centre', () => {
    const c = 116;
    expect(onRim(FRAME, { x: c + 100, y: c })).toBe(true);
    expect(onRim(FRAME, { x: c + 109, y: c })).toBe(true);
    expect(onRim(FRAME, { x: c + 111, y: c })).toBe(false);
    expect(onRim(FRAME, { x: c + 85, y: c })).toBe(false);
    expect(onRim(FRAME, { x: c + 71, y: c + 71 })).toBe(true);
    expect(onRim(FRAME, { x: c, y: c })).toBe(false);
  });

  it('resizes from a corner with the opposite corner fixed, square with Shift', () => {
    expect(cornerAt(FRAME, { x: 16 + 200 + 8, y: 16 + 200 - 9 })).toBe('se');
    expect(cornerAt(FRAME, { x: 16 - 11, y: 16 })).toBeNull();
    expect(discOf(cornerResize(FRAME, 'se', { x: 400, y: 350 }, false))).toEqual({ x: 100, y: 100, w: 300, h: 250 });
    expect(discOf(cornerResize(FRAME, 'nw', { x: 250, y: 0 }, false))).toEqual({ x: 204, y: 0, w: 96, h: 300 });
    expect(discOf(cornerResize(FRAME, 'se', { x: 2000, y: 150 }, true))).toEqual({ x: 100, y: 100, w: 640, h: 640 });
  });

  it('grows with the rim by the ratio of distances, and stops at 640', () => {
    expect(discOf(rimResize(FRAME, 100, 150, false)).w).toBe(300);
    expect(discOf(rimResize(FRAME, 100, 10_000, false)).w).toBe(640);
    expect(discOf(rimResize(FRAME, 0, 1, false)).w).toBe(200);
  });

  it.each([
    ['near the left edge', { x: 10 }, { x: 24 }],
    ['near the right edge', { x: 1000 - 24 - 200 + 13 }, { x: 1000 - 24 - 200 }],
    ['near the centre', { x: 400 - 5 }, { x: 400 }],
    ['far from every mark', { x: 200 }, { x: 200 }],
  ])('snaps each axis %s', (_name, at, snapped) => {
    const frame = { ...FRAME, x: at.x - 16, y: 300 - 16 };
    expect(discOf(snapMove(frame, AREA))).toMatchObject({ ...snapped, y: 300 });
  });

  it('prefers the later of two equally near marks', () => {
    // In an area 248 wide a 200 disc's left mark (24) and centre mark (24) coincide with the right (24).
    expect(discOf(snapMove({ ...FRAME, x: 30 - 16, y: 0 }, { x: 0, y: 0, w: 248, h: 800 })).x).toBe(24);
  });

  it.each([
    [{ x: 216, y: 116 }, 'ew-resize'], [{ x: 16, y: 116 }, 'ew-resize'], [{ x: 116, y: 16 }, 'ns-resize'],
    [{ x: 116 + 71, y: 116 + 71 }, 'nwse-resize'], [{ x: 116 + 71, y: 116 - 71 }, 'nesw-resize'],
    [{ x: 116 + 92, y: 116 + 38 }, 'ew-resize'], [{ x: 116 + 38, y: 116 + 92 }, 'ns-resize'], [{ x: 116 + 45, y: 116 + 93 }, 'nwse-resize'], [{ x: 116, y: 116 }, 'grab'],
  ])('shows the cursor for %o: %s', (p, cursor) => expect(bubbleCursor(FRAME, p, false, false)).toBe(cursor));

  it('shows corner cursors only while selected, and no rim cursor in full screen', () => {
    expect(bubbleCursor(FRAME, { x: 16, y: 16 }, true, false)).toBe('nwse-resize');
    expect(bubbleCursor(FRAME, { x: 216, y: 16 }, true, false)).toBe('nesw-resize');
    expect(bubbleCursor(FRAME, { x: 16, y: 16 }, false, false)).toBe('grab');
    expect(bubbleCursor(FRAME, { x: 216, y: 116 }, false, true)).toBe('grab');
  });
});
