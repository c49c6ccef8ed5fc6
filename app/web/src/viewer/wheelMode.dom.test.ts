import { afterEach, expect, it } from 'vitest';
import { readWheelMode, storeWheelMode } from './wheel';

afterEach(() => localStorage.clear());

it.each([
  ['nothing stored', null, 'auto'],
  ['a stored mode', '"pan"', 'pan'],
  ['a mode not written as JSON', 'zoom', 'auto'],
  ['an unknown mode', '"spin"', 'auto'],
  ['a value of another type', '1', 'auto'],
  ['text that is not JSON', '{', 'auto'],
])('reads %s as %s', (_, stored, mode) => {
  if (stored !== null) localStorage.setItem('tavrik.wheelMode', stored);
  expect(readWheelMode()).toBe(mode);
});

it('stores the mode as JSON and reads it back', () => {
  storeWheelMode('zoom');
  expect([localStorage.getItem('tavrik.wheelMode'), readWheelMode()]).toEqual(['"zoom"', 'zoom']);
});
