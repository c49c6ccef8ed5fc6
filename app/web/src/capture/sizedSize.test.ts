import { beforeEach, describe, expect, it } from 'vitest';
import { orientationOf, readSizedChoice, sideOf, SIZED_KEY } from './sizedSize';
import { storedSettings } from '../storageFixture';

let stored = new Map<string, string>();
beforeEach(() => {
  stored = storedSettings();
});

describe('a typed side', () => {
  it.each([
    ['1', 1], ['16384', 16384], ['0800', 800],
    ['0', null], ['16385', null], ['', null], ['12a', null], [' 5', null], ['-5', null], ['1e3', null], ['8.5', null],
    ['99999999999999999999', null],
  ])('%j reads as %s', (text, side) => {
    expect(sideOf(text)).toBe(side);
  });
});

describe('the stored choice', () => {
  it.each([
    ['nothing stored', null, { width: 1280, height: 800, restore: true }],
    ['a whole choice', '{"width":640,"height":16384,"restore":false}', { width: 640, height: 16384, restore: false }],
    ['each bad part alone', '{"width":0,"height":900.5,"restore":"no"}', { width: 1280, height: 800, restore: true }],
    ['a side too large', '{"width":16385,"height":300}', { width: 1280, height: 300, restore: true }],
    ['unreadable text', '{width', { width: 1280, height: 800, restore: true }],
  ])('%s', (_, text, choice) => {
    if (text !== null) stored.set(SIZED_KEY, text);
    expect(readSizedChoice()).toEqual(choice);
  });
});

it('turns with the sides, and a square keeps the orientation chosen', () => {
  expect(orientationOf(1280, 800, 'portrait')).toBe('landscape');
  expect(orientationOf(800, 1280, 'landscape')).toBe('portrait');
  expect(orientationOf(900, 900, 'portrait')).toBe('portrait');
});
