import { afterEach, expect, it, vi } from 'vitest';
import { storedSettings } from '../storageFixture';
import { readSort, readThumbSize } from './gridPrefs';

afterEach(() => vi.unstubAllGlobals());

it.each([
  [null, 160],
  ['not json', 160],
  ['200', 200],
  ['203', 200],
  ['205', 208],
  ['40', 96],
  ['1000', 256],
  ['"160"', 96],
  ['null', 96],
])('reads a stored thumbnail size %s as %i', (stored, size) => {
  const settings = storedSettings();
  if (stored !== null) settings.set('tavrik.grid.thumb', stored);
  expect(readThumbSize()).toBe(size);
});

it.each([
  ['{"key":"size","descending":true}', { key: 'size', descending: true }],
  ['{"key":"colour","descending":true}', { key: 'name', descending: false }],
  ['{"key":"toString","descending":false}', { key: 'name', descending: false }],
  ['{"key":"modified"}', { key: 'name', descending: false }],
  ['[]', { key: 'name', descending: false }],
])('reads a stored sort %s', (stored, sort) => {
  storedSettings().set('tavrik.grid.sort', stored);
  expect(readSort()).toEqual(sort);
});
