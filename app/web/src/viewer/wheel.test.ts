import { describe, expect, it } from 'vitest';
import { classifyWheel, isMouseWheel, type WheelInput } from './wheel';

const input = (over: Partial<WheelInput>): WheelInput => ({
  deltaX: 0, deltaY: 0, deltaMode: 0, ctrlKey: false, metaKey: false, ...over,
});

describe('telling a mouse wheel from a touchpad', () => {
  it.each([
    ['a line-mode wheel', { deltaMode: 1, deltaY: 3 }, true],
    ['a page-mode wheel', { deltaMode: 2, deltaY: 1 }, true],
    ['a legacy delta of 120', { deltaY: 4.5, wheelDeltaY: -120 }, true],
    ['a legacy delta of 240', { deltaY: 7, deltaX: 1, wheelDeltaY: 240 }, true],
    ['a whole vertical delta of 53 (WebKitGTK\'s wheel notch)', { deltaY: 53 }, true],
    ['a whole vertical delta of -50', { deltaY: -50 }, true],
    ['a fractional touchpad delta', { deltaY: 53.5 }, false],
    ['a small whole touchpad delta', { deltaY: 12 }, false],
    ['a diagonal touchpad scroll', { deltaX: 2, deltaY: 60 }, false],
    ['a legacy delta that is no notch', { deltaY: 3, wheelDeltaY: 9 }, false],
  ])('%s', (_, over, mouse) => {
    expect(isMouseWheel(input(over))).toBe(mouse);
  });
});

describe('what the wheel does', () => {
  it.each([
    ['auto: a mouse wheel zooms out a step', 'auto', { deltaY: 100 }, { kind: 'zoom', factor: 1 / 1.2 }],
    ['auto: a touchpad pans', 'auto', { deltaX: 3.5, deltaY: -7.25 }, { kind: 'pan', dx: 3.5, dy: -7.25 }],
    ['pan: a mouse wheel in lines pans 16 px a line', 'pan', { deltaMode: 1, deltaY: 3 }, { kind: 'pan', dx: 0, dy: 48 }],
    ['zoom: a touchpad zooms', 'zoom', { deltaY: -50.5 }, { kind: 'zoom', factor: 1.2 ** 0.505 }],
    ['zoom: three lines are one step in', 'zoom', { deltaMode: 1, deltaY: -3 }, { kind: 'zoom', factor: 1.2 }],
    ['zoom: a huge delta is three steps', 'zoom', { deltaY: 5000 }, { kind: 'zoom', factor: 1.2 ** -3 }],
    ['zoom: pages count as steps', 'zoom', { deltaMode: 2, deltaY: -2 }, { kind: 'zoom', factor: 1.2 ** 2 }],
    ['Control pinches about the pointer', 'pan', { ctrlKey: true, deltaY: -10 }, { kind: 'pinch', factor: Math.exp(0.1) }],
    ['Command pinches as well', 'auto', { metaKey: true, deltaY: 20 }, { kind: 'pinch', factor: Math.exp(-0.2) }],
    ['a pinch delta is capped at 60', 'zoom', { ctrlKey: true, deltaY: 900 }, { kind: 'pinch', factor: Math.exp(-0.6) }],
    ['a pinch in lines counts 16 px a line', 'zoom', { ctrlKey: true, deltaMode: 1, deltaY: -3 }, { kind: 'pinch', factor: Math.exp(0.48) }],
  ] as const)('%s', (_, mode, over, expected) => {
    const action = classifyWheel(input(over), mode);
    expect(action.kind).toBe(expected.kind);
    for (const [field, value] of Object.entries(expected)) {
      if (field !== 'kind') expect((action as unknown as Record<string, number>)[field]).toBeCloseTo(value as number, 12);
    }
  });
});
