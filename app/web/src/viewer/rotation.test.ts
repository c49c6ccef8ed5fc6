import { describe, expect, it } from 'vitest';
import { displayAngle, normaliseAngle, snapAngle } from './rotation';

it.each([[190, -170], [-180, 180], [540, 180], [-190, 170], [360, 0], [-360, 0], [45, 45]])('%d° normalises to %d°', (a, b) => {
  expect(normaliseAngle(a)).toBe(b);
});

describe('where a turn settles', () => {
  it.each([
    [12, 0], [9.9, 0], [10, 0], [-10, 0], [14, 0], [16, 30], [40, 45], [-40, -45], [37.5, 30], [52.5, 45],
    [-170, 180], [175, 180], [-180, 180], [200, -150], [100, 90], [105, 90], [-112.5, -120], [400, 45],
  ])('%d° ends at %d°', (angle, settled) => {
    expect(snapAngle(angle)).toBe(settled);
  });
});

describe('the angle shown while turning', () => {
  it.each([
    [5, 0], [-9, 0], [20, 20], [27, 30], [33.5, 30], [-43, -45], [178, 180], [-177, -180], [183, 180], [185, 185], [130, 130],
  ])('a raw %d° shows %d°', (raw, shown) => {
    expect(displayAngle(raw)).toBe(shown);
  });
});
