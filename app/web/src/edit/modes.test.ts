import { describe, expect, it } from 'vitest';
import { applyMode, clampMargin, eyeAt, modeNote, openMode, presetMargins, type Mode } from './modes';

const LIMIT = 268_435_456;

describe('extending the canvas', () => {
  it.each([
    ['16:9', 1000, 1000, { left: 389, right: 389, top: 0, bottom: 0 }],
    ['+10%', 1001, 500, { left: 100, right: 100, top: 50, bottom: 50 }],
    ['+25%', 1000, 500, { left: 250, right: 250, top: 125, bottom: 125 }],
    // the smaller half goes to the left and the top
    ['Square', 1001, 500, { left: 0, right: 0, top: 250, bottom: 251 }],
    ['16:9', 1000, 100, { left: 0, right: 0, top: 231, bottom: 232 }],
  ] as const)('%s on %i×%i adds %j', (preset, width, height, margins) => {
    expect(presetMargins(preset, { width, height })).toEqual(margins);
  });

  it.each([[12.6, 13], [-5, 0], [5000, 2000], [NaN, 0]])('a typed margin of %s on a 1000 px side reads %s', (typed, margin) => {
    expect(clampMargin(typed, 1000)).toBe(margin);
  });

  it('needs a margin and refuses a canvas over the limit', () => {
    const picture = { width: 10000, height: 10000 };
    const open = openMode('extend', picture) as Extract<Mode, { kind: 'extend' }>;
    expect(applyMode(open, picture, LIMIT)).toEqual({ reason: 'Enter a margin to add' });
    const huge = { ...open, margins: { left: 20000, right: 0, top: 0, bottom: 0 } };
    expect(applyMode(huge, picture, LIMIT)).toEqual({ reason: 'The new canvas would exceed the size limit' });
    const some = { ...open, margins: { left: 10, right: 0, top: 5, bottom: 0 } };
    expect(applyMode(some, picture, LIMIT)).toEqual({ op: { op: 'extend', left: 10, right: 0, top: 5, bottom: 0 } });
    expect(modeNote(some, picture)).toBe('10010 × 10005 px');
  });
});

describe('the other modes', () => {
  const picture = { width: 1000, height: 500 };

  it('turns by the entry clamped to 45° and rounded to tenths, and predicts the result for the note', () => {
    const mode: Mode = { kind: 'rotateAngle', entry: 0, fill: 'crop' };
    expect(applyMode(mode, picture, LIMIT)).toEqual({ reason: 'Set an angle first' });
    expect(applyMode({ ...mode, entry: 0.04 }, picture, LIMIT)).toEqual({ reason: 'Set an angle first' });
    expect(applyMode({ ...mode, entry: 70 }, picture, LIMIT)).toEqual({ op: { op: 'rotateAngle', degrees: 45, fill: 'crop' } });
    expect(applyMode({ ...mode, entry: -12.345, fill: 'expand' }, picture, LIMIT)).toEqual({ op: { op: 'rotateAngle', degrees: -12.3, fill: 'expand' } });
    expect(modeNote({ ...mode, entry: 30 }, picture)).toBe('535 × 267 px');
    expect(applyMode({ ...mode, entry: 30, fill: 'expand' }, { width: 16000, height: 16000 }, LIMIT)).toEqual({ reason: 'The result would exceed the pixel limit' });
  });

  it('straightens only a convex quad, starting 5 % inside the corners', () => {
    const open = openMode('straighten', picture) as Extract<Mode, { kind: 'straighten' }>;
    expect(open.quad).toEqual([{ x: 50, y: 25 }, { x: 950, y: 25 }, { x: 950, y: 475 }, { x: 50, y: 475 }]);
    expect(applyMode(open, picture, LIMIT)).toEqual({ op: { op: 'perspective', quad: open.quad } });
    const crossed = { ...open, quad: [open.quad[0], open.quad[2], open.quad[1], open.quad[3]] };
    expect(applyMode(crossed, picture, LIMIT)).toEqual({ reason: 'The corners must form a convex shape' });
  });

  it('fixes red eyes once a circle is drawn and picks the topmost circle within reach', () => {
    const mode: Mode = { kind: 'redEye', eyes: [], selected: null };
    expect(applyMode(mode, picture, LIMIT)).toEqual({ reason: 'Draw at least one circle' });
    expect(modeNote(mode, picture)).toBe('Drag a circle over each red eye');
    const eyes = [{ x: 100, y: 100, radius: 20 }, { x: 110, y: 100, radius: 20 }];
    expect(eyeAt(eyes, { x: 95, y: 100 }, 2)).toBe(1);
    expect(eyeAt(eyes, { x: 78, y: 100 }, 2)).toBe(0);
    expect(eyeAt(eyes, { x: 77, y: 100 }, 2)).toBeNull();
    expect(modeNote({ ...mode, eyes }, picture)).toBe('2 circles');
  });

  it('adjusts colours once a slider moved', () => {
    const open = openMode('adjust', picture) as Extract<Mode, { kind: 'adjust' }>;
    expect(applyMode(open, picture, LIMIT)).toEqual({ reason: 'Move a slider first' });
    expect(applyMode({ ...open, values: { ...open.values, contrast: -4 } }, picture, LIMIT))
      .toEqual({ op: { op: 'adjust', exposure: 0, temperature: 0, brightness: 0, contrast: -4, saturation: 0 } });
  });
});
