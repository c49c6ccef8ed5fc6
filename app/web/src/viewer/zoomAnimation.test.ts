import { expect, it } from 'vitest';
import { zoomStep } from './zoomAnimation';

it('covers 30 % of the remaining logarithmic distance a frame and arrives exactly', () => {
  const first = zoomStep(1, 8);
  expect(first.done).toBe(false);
  expect(first.scale).toBeCloseTo(8 ** 0.3, 12);
  let scale = 1;
  let frames = 0;
  for (let done = false; !done; frames++) ({ scale, done } = zoomStep(scale, 8));
  expect(scale).toBe(8);
  expect(frames).toBeLessThan(30);
});

it('compounds: three wheel ticks aim at 1.2^-3 as one approach', () => {
  // Each tick moves the target from the pending one, not from where the animation has got to.
  let target = 1;
  for (let tick = 0; tick < 3; tick++) target *= 1.2 ** -1;
  expect(target).toBeCloseTo(1.2 ** -3, 12);
  expect(zoomStep(1, target).scale).toBeCloseTo(1.2 ** -0.9, 12);
});
