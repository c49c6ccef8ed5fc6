import { expect, it } from 'vitest';
import { TileTextureCache } from './tileCache';

function cache(budget: number) {
  const freed: string[] = [];
  return { cache: new TileTextureCache<string>((texture) => freed.push(texture), budget), freed };
}

it('evicts the least recently used entries of earlier frames until the total fits', () => {
  const { cache: c, freed } = cache(300);
  c.beginFrame();
  c.set('a', 'A', 100);
  c.set('b', 'B', 100);
  c.set('c', 'C', 100);
  c.beginFrame();
  c.use('a');
  c.set('d', 'D', 150);
  // b and c are older than a; freeing b alone leaves 350, freeing c too leaves 250.
  expect(freed).toEqual(['B', 'C']);
  expect([c.has('a'), c.has('b'), c.has('c'), c.has('d')]).toEqual([true, false, false, true]);
  expect(c.bytes).toBe(250);
});

it('never drops a tile of the current frame, going over the budget instead', () => {
  const { cache: c, freed } = cache(100);
  c.beginFrame();
  c.set('old', 'OLD', 100);
  c.beginFrame();
  c.use('old');
  c.set('a', 'A', 100);
  c.set('b', 'B', 100);
  expect(freed).toEqual([]);
  expect(c.bytes).toBe(300);
  // The next frame may let them go, oldest use first, and stops once within the budget.
  c.beginFrame();
  c.set('c', 'C', 50);
  expect(freed).toEqual(['OLD', 'A', 'B']);
  expect(c.bytes).toBe(50);
});

it('frees the texture that a new one under the same key replaces, counting its bytes once', () => {
  const { cache: c, freed } = cache(1000);
  c.set('a', 'A1', 100);
  c.set('a', 'A2', 120);
  expect(freed).toEqual(['A1']);
  expect(c.bytes).toBe(120);
  expect(c.use('a')).toBe('A2');
});

it('clears every texture', () => {
  const { cache: c, freed } = cache(1000);
  c.set('a', 'A', 1);
  c.set('b', 'B', 1);
  c.clear();
  expect(freed).toEqual(['A', 'B']);
  expect([c.size, c.bytes, c.use('a')]).toEqual([0, 0, undefined]);
});
