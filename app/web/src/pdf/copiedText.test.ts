import { describe, expect, it } from 'vitest';
import { copiedText, type SelectedPart } from './copiedText';

const part = (text: string, left: number, top: number, width = text.length * 6, height = 12): SelectedPart => ({
  text, left, right: left + width, top, bottom: top + height,
});

describe('copied text', () => {
  it('breaks lines between parts on different lines and trims their ends', () => {
    expect(copiedText([part('first line  ', 10, 100), part('second', 10, 116)])).toBe('first line\nsecond');
  });

  it.each([
    ['far apart on one line', [part('left', 10, 100), part('right', 200, 101)], 'left right'],
    ['touching', [part('Hel', 10, 100, 18), part('lo', 28, 100)], 'Hello'],
    ['bringing its own space', [part('one ', 10, 100), part('two', 60, 100)], 'one two'],
    ['a smaller part on the same centre line', [part('x', 10, 100), part('2', 20, 102, 4, 8)], 'x 2'],
    ['trailing tabs', [part('end\t', 10, 100)], 'end'],
  ])('joins parts %s', (_, parts, text) => {
    expect(copiedText(parts)).toBe(text);
  });
});
