import { describe, expect, it } from 'vitest';
import { frameAt } from './animationTiming';

describe('frameAt', () => {
  it.each([
    // delays 100, 100, 800: the third frame holds for 800 ms of every second
    [0, 0, 100], [99, 0, 1], [100, 1, 100], [199, 1, 1], [200, 2, 800], [999, 2, 1],
    [1000, 0, 100], [2250, 2, 750], [-50, 2, 50],
  ])('at %i ms shows frame %i for %i ms more', (elapsed, index, left) => {
    expect(frameAt([100, 100, 800], elapsed)).toEqual({ index, left });
  });

  it.each([[[0, 0, 0]], [[]]])('never leaves the first frame when the delays %j sum to nothing', (delays) => {
    for (const elapsed of [0, 10, 5000]) expect(frameAt(delays, elapsed)).toEqual({ index: 0, left: Infinity });
  });

  it('skips frames without a delay', () => {
    expect(frameAt([50, 0, 50], 50)).toEqual({ index: 2, left: 50 });
  });
});
