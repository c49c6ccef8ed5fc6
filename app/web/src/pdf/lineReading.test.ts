import { describe, expect, it } from 'vitest';
import { joinPieces, readLine, wordAround, type TextPiece } from './lineReading';

// A piece of 10 px characters on a 20 px line.
function piece(text: string, x: number, baseline = 200): TextPiece {
  return {
    text, x, y: baseline - 18, width: 10 * text.length, height: 24, baseline, size: 20, originX: x,
    chars: [...text].map((_, i) => ({ left: x + 10 * i, right: x + 10 * i + 10 })),
  };
}

const hello = piece('Hello', 100);
const world = piece('world', 160);
const below = piece('Next line', 100, 240);
const far = piece('Page 3', 400);
const page = [below, world, far, hello];

describe('reading a line to retype', () => {
  it('joins the pieces on the clicked baseline that run on without a wide gap', () => {
    const read = readLine(page, 1, 2, [])!;
    expect(read.text).toBe('Hello world');
    expect(read.caret).toBe(8);
    expect(read.x).toBe(100);
    expect(read.box.x).toBeCloseTo(98.8);
    expect(read.box.width).toBeCloseTo(112.4);
    expect(read.box.y).toBeCloseTo(181.4);
    expect(read.box.height).toBeCloseTo(25.2);
    expect(read.baseline).toBe(200);
  });

  it('edits only the part of the line a link does not cross, the part under the caret', () => {
    const link = { x: 158, y: 182, w: 54, h: 24, url: 'https://example.org/' };
    const linked = readLine(page, 1, 2, [link])!;
    expect([linked.text, linked.x, linked.caret]).toEqual(['world', 160, 2]);
    expect(linked.box.x).toBe(160);
    expect(linked.box.width).toBeCloseTo(51.2);
    const before = readLine(page, 3, 1, [link])!;
    expect([before.text, before.caret]).toEqual(['Hello ', 1]);
    // The right edge is where the linked text starts.
    expect(before.box.x + before.box.width).toBe(160);
  });

  it('ignores a link that only grazes the line', () => {
    expect(readLine(page, 1, 0, [{ x: 158, y: 200, w: 54, h: 40, page: 1 }])!.text).toBe('Hello world');
  });

  it('gives nothing for a blank piece of a line', () => {
    expect(readLine([piece('   ', 10)], 0, 0, [])).toBeNull();
  });

  it('puts no second space where the page has one', () => {
    expect(joinPieces([piece('Hello ', 100), piece('world', 170)]).text).toBe('Hello world');
  });

  it.each([
    ['inside a word', 'l’état d-x', 3, { start: 0, end: 6 }],
    ['at a word’s end', 'ab cd', 2, { start: 0, end: 2 }],
    ['between spaces', 'ab  cd', 3, { start: 3, end: 3 }],
  ])('finds the word around the caret %s', (_, text, caret, word) => {
    expect(wordAround(text, caret)).toEqual(word);
  });
});
