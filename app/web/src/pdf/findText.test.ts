import { describe, expect, it } from 'vitest';
import type { FindItem } from './findRecords';
import { findInLines } from './findMatches';
import { normaliseForFind } from './findNormalise';
import { readingLines } from './readingLines';

const item = (str: string, x: number, baseline: number, w = str.length * 6, size = 12): FindItem => ({ str, x, baseline, size, w });

describe('find normalisation', () => {
  it.each([
    ['Café', 'cafe'],
    ['ÉCOLE', 'ecole'],
    ['ﬁne', 'fine'],
    ['a \t\n b', 'a b'],
    ['x²', 'x2'],
    ['naïve\u00a0text', 'naive text'],
  ])('%j reads as %j', (source, text) => {
    expect(normaliseForFind(source).text).toBe(text);
  });

  it('maps every character back to the source character it came from', () => {
    const { text, starts, ends } = normaliseForFind('Ée  ﬁ');
    expect(text).toBe('ee fi');
    expect(starts).toEqual([0, 1, 2, 4, 4]);
    expect(ends).toEqual([1, 2, 4, 5, 5]);
  });
});

describe('reading lines', () => {
  it('orders items by baseline then x, joins near neighbours and spaces wider gaps', () => {
    const lines = readingLines([
      item('world', 46, 100, 30),
      item('second', 10, 120),
      item('Hello', 10, 101, 30),
      item('!', 76, 100, 6),
    ]);
    expect(lines.map((l) => l.text)).toEqual(['Hello world!', 'second']);
    expect(lines[0].segs).toEqual([{ item: 2, start: 0, end: 5 }, { item: 0, start: 6, end: 11 }, { item: 3, start: 11, end: 12 }]);
    expect(lines[0].box).toEqual({ x: 10, y: 88, width: 72, height: 16 });
  });

  it('splits a row at a gutter wider than 0.6 × the size, and leaves empty items out', () => {
    const lines = readingLines([item('left', 10, 100, 24), item('', 40, 100, 0), item('right', 200, 100, 30)]);
    expect(lines.map((l) => l.text)).toEqual(['left', 'right']);
  });

  it('reads a replaced line in place of the items under it', () => {
    const items = [item('old words', 10, 100, 54), item('below', 10, 130)];
    const box = { x: 8, y: 86, width: 60, height: 18 };
    const lines = readingLines(items, [{ box, old: 'old words', content: 'new text' }]);
    expect(lines.map((l) => [l.text, l.edited])).toEqual([['new text', true], ['below', false]]);
    expect(readingLines(items, [{ box, old: 'old words', content: 'old words' }]).map((l) => l.text)).toEqual(['old words', 'below']);
    expect(readingLines(items, [{ box, old: 'old words', content: '  ' }]).map((l) => l.text)).toEqual(['below']);
  });
});

describe('matching', () => {
  const lines = readingLines([item('Ré', 10, 100, 12), item('sumé of the', 22, 100, 66), item('RESUME', 10, 130)]);

  it('finds accented and capitalised text with a plain query, across items', () => {
    const matches = findInLines('  resume ', 4, lines);
    expect(matches).toEqual([
      { page: 4, line: 0, parts: [{ item: 0, from: 0, to: 2 }, { item: 1, from: 0, to: 4 }] },
      { page: 4, line: 1, parts: [{ item: 2, from: 0, to: 6 }] },
    ]);
  });

  it('scans on after each hit without overlaps, and a blank query finds nothing', () => {
    const aaa = readingLines([item('aaaa', 0, 10)]);
    expect(findInLines('aa', 0, aaa).map((m) => m.parts[0])).toEqual([{ item: 0, from: 0, to: 2 }, { item: 0, from: 2, to: 4 }]);
    expect(findInLines('   ', 0, lines)).toEqual([]);
  });

  it.each([
    ['Tabs\t\tAND  spaces', 'and spaces', { from: 6, to: 17 }],
    ['Tabs\t\tAND  spaces', 'tabs and', { from: 0, to: 9 }],
    ['Tabs\t\tAND  spaces', 'andspaces', null],
    ['Straße und Wald', 'strasse', null],
    ['Straße und Wald', 'und wald', { from: 7, to: 15 }],
  ])('matches %j against %j as character by character', (text, query, hit) => {
    const found = findInLines(query, 0, readingLines([item(text, 0, 10)]));
    expect(found.map((m) => m.parts[0])).toEqual(hit ? [{ item: 0, ...hit }] : []);
  });

  it('gives a hit inside a replaced line the line box', () => {
    const box = { x: 0, y: 0, width: 50, height: 20 };
    const edited = readingLines([], [{ box, old: 'x', content: 'Zoë' }]);
    expect(findInLines('zoe', 1, edited)).toEqual([{ page: 1, line: 0, parts: [], box }]);
  });
});
