import { expect, it } from 'vitest';
import { isValidView, viewsAgree } from './compareSync';

it.each([
  [{ zoom: 1, fx: 0.5, fy: 0.5 }, true],
  [{ zoom: 0, fx: 0.5, fy: 0.5 }, false],
  [{ zoom: -2, fx: 0.5, fy: 0.5 }, false],
  [{ zoom: Infinity, fx: 0.5, fy: 0.5 }, false],
  [{ zoom: 2, fx: NaN, fy: 0.5 }, false],
  [{ zoom: 2, fx: 0.5, fy: -Infinity }, false],
])('%o is a view to copy: %s', (view, valid) => {
  expect(isValidView(view)).toBe(valid);
});

it.each([
  [{ zoom: 1, fx: 0.5, fy: 0.5 }, { zoom: 1 + 9e-7, fx: 0.5 + 9e-7, fy: 0.5 }, true],
  [{ zoom: 1, fx: 0.5, fy: 0.5 }, { zoom: 1 + 2e-6, fx: 0.5, fy: 0.5 }, false],
  // The zoom's tolerance grows with the zoom.
  [{ zoom: 30, fx: 0.2, fy: 0.7 }, { zoom: 30 + 2e-5, fx: 0.2, fy: 0.7 }, true],
  [{ zoom: 30, fx: 0.2, fy: 0.7 }, { zoom: 30, fx: 0.2, fy: 0.7 + 2e-6 }, false],
])('%o and %o agree: %s', (a, b, agree) => {
  expect(viewsAgree(a, b)).toBe(agree);
});
