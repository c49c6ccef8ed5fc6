import { describe, expect, it } from 'vitest';
import { nextStepNumber, renumberMarkers, withNextStep, withStepNumber } from './markers';
import type { Annotation } from '../geometry/types';

const marker = (id: string, number: number): Annotation =>
  ({ id, kind: 'marker', position: { x: 0, y: 0 }, number, color: { r: 0, g: 0, b: 0, a: 255 }, radius: 5 });
const arrow: Annotation = { id: 'arrow', kind: 'arrow', start: { x: 0, y: 0 }, end: { x: 9, y: 9 }, stroke: { color: { r: 0, g: 0, b: 0, a: 255 }, width: 3 } };
const steps = (list: readonly Annotation[]) => list.flatMap((a) => (a.kind === 'marker' ? [`${a.id}=${a.number}`] : []));
const oneTwoThree = [marker('a', 1), arrow, marker('b', 2), marker('c', 3)];

describe('step markers', () => {
  it.each([
    ['deleting 2 of 1, 2, 3 closes the gap', oneTwoThree.filter((a) => a.id !== 'b'), ['a=1', 'c=2']],
    ['a new marker follows the existing ones', [...oneTwoThree, marker('d', 1)], ['a=1', 'b=2', 'c=3', 'd=4']],
    ['pasted markers follow in their own order', [marker('x', 8), ...oneTwoThree, marker('y', 7)], ['x=5', 'a=1', 'b=2', 'c=3', 'y=4']],
    ['a changed number reorders all from the smallest', [marker('a', 1), marker('b', 5), marker('c', 3)], ['a=1', 'b=3', 'c=2']],
    ['with a changed number, new markers take their place by number', [marker('a', 1), marker('b', 5), marker('c', 3), marker('d', 2)],
      ['a=1', 'b=4', 'c=3', 'd=2']],
    ['the last is kept within 999', [marker('a', 998), marker('b', 999), marker('c', 999)], ['a=997', 'b=998', 'c=999']],
  ])('%s', (_, after, expected) => {
    expect(steps(renumberMarkers(oneTwoThree, after))).toEqual(expected);
  });

  it('numbers the first markers of a list from the smallest of them', () => {
    expect(steps(renumberMarkers([arrow], [marker('p', 4), marker('q', 4)]))).toEqual(['p=4', 'q=5']);
  });

  it.each([
    ['the last set to 7 moves them all', 'c', 7, ['a=5', 'b=6', 'c=7']],
    ['the first set below 1 stays at 1', 'a', 0, ['a=1', 'b=2', 'c=3']],
    ['the first set to 3 becomes the last', 'a', 3, ['a=3', 'b=1', 'c=2']],
    ['the middle set past the end becomes the last', 'b', 50, ['a=1', 'b=3', 'c=2']],
    ['an unknown id changes nothing', 'zz', 9, ['a=1', 'b=2', 'c=3']],
  ])('%s', (_, id, n, expected) => {
    const set = withStepNumber(oneTwoThree, id, n);
    expect(steps(renumberMarkers(oneTwoThree, set))).toEqual(expected);
  });

  it('takes the next number from the last marker, or the stored one without markers', () => {
    expect(nextStepNumber(oneTwoThree, 40)).toBe(4);
    expect(nextStepNumber([arrow], 40)).toBe(40);
    expect(nextStepNumber([arrow], 5000)).toBe(999);
    expect(steps(withNextStep(oneTwoThree, 10))).toEqual(['a=7', 'b=8', 'c=9']);
    expect(steps(withNextStep(oneTwoThree, 2))).toEqual(['a=1', 'b=2', 'c=3']);
  });
});
