import { describe, expect, it } from 'vitest';
import { applyStep, cssTransform, freshDisplay, shortestTurn, stepped, turnedSize, undoStep, type TransformStep } from './mediaTransform';

const run = (steps: TransformStep[]) => steps.reduce(applyStep, freshDisplay());

describe('media display transform', () => {
  it.each<[TransformStep[], { rotate: number; flip: boolean }]>([
    [['rotateRight'], { rotate: 90, flip: false }],
    [['rotateLeft'], { rotate: 270, flip: false }],
    [['rotateRight', 'rotateRight', 'flipHorizontal'], { rotate: 180, flip: true }],
    [['rotateRight', 'flipHorizontal'], { rotate: 270, flip: true }],
    [['flipVertical'], { rotate: 180, flip: true }],
    [['rotateRight', 'flipVertical'], { rotate: 90, flip: true }],
    [['flipHorizontal', 'flipHorizontal'], { rotate: 0, flip: false }],
    [['rotateLeft', 'rotateLeft', 'rotateLeft', 'rotateLeft'], { rotate: 0, flip: false }],
  ])('%j gives %j', (steps, transform) => {
    expect(run(steps).transform).toEqual(transform);
  });

  it('a vertical flip is a horizontal flip turned half round', () => {
    for (const rotate of [0, 90, 180, 270] as const) {
      for (const flip of [false, true]) {
        const v = stepped({ rotate, flip }, 'flipVertical');
        const h = stepped(stepped({ rotate, flip }, 'flipHorizontal'), 'rotateRight');
        expect(v).toEqual(stepped(h, 'rotateRight'));
      }
    }
  });

  it.each([[0, 90, 90], [0, 270, -90], [270, 0, 90], [90, 270, -180], [180, 180, 0]])(
    'turns from %i to %i by %i', (from, to, turn) => expect(shortestTurn(from, to)).toBe(turn));

  it('keeps turning the short way round past a full circle', () => {
    const display = run(['rotateRight', 'rotateRight', 'rotateRight', 'rotateRight', 'rotateRight']);
    expect(display.angle).toBe(450);
    expect(cssTransform(display)).toBe('rotate(450deg)');
    expect(cssTransform(run(['flipHorizontal']))).toBe('rotate(0deg) scaleX(-1)');
  });

  it('undo steps back one transform at a time, then has nothing left', () => {
    let display = run(['rotateRight', 'rotateRight', 'flipHorizontal']);
    const seen: unknown[] = [];
    for (let next = undoStep(display); next; next = undoStep(display)) {
      display = next;
      seen.push(display.transform);
    }
    expect(seen).toEqual([{ rotate: 180, flip: false }, { rotate: 90, flip: false }, { rotate: 0, flip: false }]);
    expect(display.angle).toBe(0);
  });

  it('swaps the sides for quarter turns', () => {
    expect(turnedSize({ width: 640, height: 360 }, { rotate: 90, flip: true })).toEqual({ width: 360, height: 640 });
    expect(turnedSize({ width: 640, height: 360 }, { rotate: 180, flip: false })).toEqual({ width: 640, height: 360 });
  });
});
