import { expect, it } from 'vitest';
import { defaultStrokeUnit, newAnnotationId } from './types';

it.each([[100, 100, 2], [1920, 1080, 4], [1200, 3000, 4], [1049, 2000, 3], [1051, 2000, 4]])('a %d × %d picture has a stroke unit of %d', (w, h, unit) => {
  expect(defaultStrokeUnit(w, h)).toBe(unit);
});

it('numbers new ids by time and a running count, both in base 36', () => {
  const first = newAnnotationId(36 ** 3);
  const second = newAnnotationId(36 ** 3);
  expect(first).toMatch(/^a1000[0-9a-z]+$/);
  expect(parseInt(second.slice(5), 36)).toBe(parseInt(first.slice(5), 36) + 1);
});
