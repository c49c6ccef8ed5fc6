import { expect, it } from 'vitest';
import { adjustUniforms, effectiveAdjustment, sameAdjustment } from './adjust';

const none = { exposure: 0, temperature: 0, brightness: 0, contrast: 0, saturation: 0 };

it('takes an adjustment of zeros for none', () => {
  expect(effectiveAdjustment(none)).toBeNull();
  expect(effectiveAdjustment(null)).toBeNull();
  expect(effectiveAdjustment({ ...none, saturation: -1 })).toEqual({ ...none, saturation: -1 });
});

it('compares the five values', () => {
  expect(sameAdjustment({ ...none, contrast: 3 }, { ...none, contrast: 3 })).toBe(true);
  expect(sameAdjustment({ ...none, contrast: 3 }, { ...none, contrast: 4 })).toBe(false);
  expect(sameAdjustment(null, { ...none, contrast: 4 })).toBe(false);
  expect(sameAdjustment(null, null)).toBe(true);
});

it.each([
  [{ exposure: 50, temperature: 100, brightness: 100, contrast: -50, saturation: -100 }, [2, 0.2, 0.5, 0.5], 0],
  [{ exposure: -100, temperature: -50, brightness: -100, contrast: 100, saturation: 100 }, [0.25, -0.1, 2, 4], 2],
])('turns %o into gains', (a, adj, sat) => {
  const u = adjustUniforms(a);
  u.adj.forEach((value, i) => expect(value).toBeCloseTo(adj[i], 12));
  expect(u.sat).toBe(sat);
});
