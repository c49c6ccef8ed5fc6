import { describe, expect, it, vi } from 'vitest';
import { Annotator } from '../annotate/editor/annotator';
import { historyOf } from '../annotate/editor/history';
import { PointerTool } from '../annotate/editor/pointer';
import { DEFAULT_STYLE } from '../annotate/editor/style';
import { estimateMeasure } from '../annotate/geometry/types';
import { nearestWord, readingOrder, runBoxes, runText } from './recognizedText';
import { TextRecognition } from './textRecognition';

const word = (text: string, x: number, y: number, w = 40, h = 20) => ({ text, x, y, w, h });
// Two lines on one row (tops 4 px apart, under half of 20), the right one listed first, then a line below
// without words, and something that is not a line at all.
const ANSWER = [
  { text: 'world again', x: 200, y: 104, w: 120, h: 20, words: [word('world', 200, 104), word('again', 260, 104)] },
  { text: 'Hello', x: 100, y: 100, w: 40, h: 20, words: [word('Hello', 100, 100)] },
  { text: 'Second line', x: 100, y: 150, w: 150, h: 20, words: [] },
  { text: 42 },
];

describe('recognised text', () => {
  const words = readingOrder(ANSWER);

  it('reads lines top to bottom, a row left to right, a line without words as one word', () => {
    expect(words.map((w) => [w.text, w.line])).toEqual([['Hello', 0], ['world', 1], ['again', 1], ['Second line', 2]]);
    expect(readingOrder('nothing')).toEqual([]);
  });

  it('finds the nearest word by the horizontal distance plus four times the vertical one', () => {
    expect(nearestWord(words, { x: 250, y: 110 })).toBe(1);
    // 30 px right of "again" on its row; "Second line" is 80 px left and 40 px below: 80 + 4 × 40.
    expect(nearestWord(words, { x: 330, y: 110 })).toBe(2);
    expect(nearestWord(words, { x: 90, y: 180 })).toBe(3);
  });

  it('merges a run into one box per line and copies it with spaces within a line and line feeds between', () => {
    const run = { anchor: 3, focus: 1 };
    expect(runBoxes(words, run)).toEqual([{ x: 200, y: 104, width: 100, height: 20 }, { x: 100, y: 150, width: 150, height: 20 }]);
    expect(runText(words, run)).toBe('world again\nSecond line');
  });
});

describe('selecting words with the select tool', () => {
  function setUp(answer: Promise<unknown> = Promise.resolve(ANSWER)) {
    const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
    annotator.restore(historyOf({ list: [], crop: null, image: null }), { docId: 1, width: 400, height: 300 });
    const calls = { recognizeText: vi.fn(() => answer), writeClipboardText: vi.fn(async () => undefined) };
    const text = new TextRecognition(calls as never, annotator, vi.fn());
    text.attach();
    const pointer = new PointerTool(annotator);
    return { annotator, text, calls, pointer };
  }
  const m = { scale: 1, shift: false, alt: false, mod: false };

  it('reads each picture once, drags a run from a word, copies it, and drops it with a press elsewhere', async () => {
    const { text, calls, pointer, annotator } = setUp();
    text.show(1);
    text.show(1);
    await vi.waitFor(() => expect(text.words).toHaveLength(4));
    expect(calls.recognizeText).toHaveBeenCalledTimes(1);
    pointer.down({ x: 99, y: 110 }, m);
    pointer.move({ x: 280, y: 112 }, m);
    pointer.up({ x: 290, y: 112 }, m);
    expect(text.text).toBe('Hello\nworld again');
    expect(annotator.marquee).toBeNull();
    expect(await text.copy()).toBe(true);
    expect(calls.writeClipboardText).toHaveBeenCalledWith('Hello\nworld again');
    expect(text.copied).toBe(true);
    pointer.down({ x: 10, y: 10 }, m);
    expect(text.run).toBeNull();
    text.show(2);
    text.show(1);
    expect(calls.recognizeText).toHaveBeenCalledTimes(2);
  });

  it('keeps a failed reading as no words, so that a press starts a marquee', async () => {
    const { text, calls, pointer, annotator } = setUp(Promise.reject({ code: 'io', message: 'no engine' }));
    text.show(1);
    await vi.waitFor(() => expect(calls.recognizeText).toHaveBeenCalled());
    text.show(1);
    expect(calls.recognizeText).toHaveBeenCalledTimes(1);
    pointer.down({ x: 105, y: 110 }, m);
    pointer.move({ x: 150, y: 160 }, m);
    expect(annotator.marquee).not.toBeNull();
    expect(text.run).toBeNull();
  });
});
