import { describe, expect, it } from 'vitest';
import type { Annotation } from '../geometry/types';
import { estimateMeasure } from '../geometry/types';
import { clipboardText, CLIPBOARD_PREFIX, readClipboardText } from './clipboard';
import { pastedCopies } from './placement';

const red = { r: 232, g: 48, b: 48, a: 255 };
const arrow: Annotation = { id: 'a1', kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 50, y: 30 }, stroke: { color: red, width: 6 } };
const note: Annotation = { id: 'n1', kind: 'highlight', bounds: { x: 0, y: 0, width: 9, height: 9 }, color: red, link: { url: 'https://example.org/' } };
const picture = (src: string): Annotation => ({ id: 'p1', kind: 'image', bounds: { x: 0, y: 0, width: 4, height: 4 }, src });
const pasted = (records: unknown) => readClipboardText(`${CLIPBOARD_PREFIX}\n${JSON.stringify(records)}`);

describe('annotation clipboard text', () => {
  it('carries the annotations but not link notes, and reads them back', () => {
    const text = clipboardText([arrow, note]);
    expect(text).toBe(`application/x-lorvane-annotations;v=1\n${JSON.stringify([arrow])}`);
    expect(readClipboardText(text)).toEqual([arrow]);
  });

  it.each([
    ['nothing', null],
    ['plain text', 'hello'],
    ['the prefix without a line feed', `${CLIPBOARD_PREFIX}[]`],
    ['not JSON', `${CLIPBOARD_PREFIX}\n[{`],
    ['an object, not an array', `${CLIPBOARD_PREFIX}\n${JSON.stringify({ 0: arrow })}`],
    ['no valid annotation', `${CLIPBOARD_PREFIX}\n${JSON.stringify([{ id: 'x', kind: 'polygon' }, { kind: 'arrow' }, 7])}`],
  ])('is no annotation paste: %s', (_, text) => {
    expect(readClipboardText(text)).toBeNull();
  });

  it('takes only the records of a known kind with an id and the points they need', () => {
    const broken = [{ ...arrow, id: 3 }, { ...arrow, start: { x: 'a', y: 0 } }, { ...arrow, end: { x: 1e300, y: 0 } }, { id: 'c', kind: 'constructor' }, { id: 'q', kind: 'pen', points: [] }];
    expect(pasted([...broken, arrow])).toEqual([arrow]);
  });

  const box = { x: 0, y: 0, width: 9, height: 9 };
  it.each([
    ['a rect stroke without a colour', { id: 'r', kind: 'rect', bounds: box, stroke: { width: 5 } }],
    ['a rect fill that is a string', { id: 'r', kind: 'rect', bounds: box, fill: 'red' }],
    ['an ellipse outline missing alpha', { id: 'e', kind: 'ellipse', bounds: box, outline: { r: 1, g: 2, b: 3 } }],
    ['a text background that is an array', { id: 't', kind: 'text', position: { x: 1, y: 1 }, content: 'hi', color: red, size: 12, background: [0, 0, 0, 1] }],
    ['a rotation that is a string', { id: 'm', kind: 'marker', position: { x: 1, y: 1 }, number: 1, color: red, radius: 9, rotation: '90' }],
    ['an arrow bend that is no point', { ...arrow, via: { x: 3 } }],
    ['an arrow head that is a number', { ...arrow, head: 1 }],
    ['an unknown redaction method', { id: 'd', kind: 'redaction', bounds: box, method: 'blur' }],
    ['an image opacity above one', { ...picture('data:image/png;base64,iVBORw0KGgo='), opacity: 3 }],
    ['a corner radius that is huge', { id: 'r', kind: 'rect', bounds: box, cornerRadius: 1e300 }],
    ['an unknown stamp symbol', { id: 's', kind: 'stamp', position: { x: 1, y: 1 }, symbol: 'skull', color: red, radius: 9 }],
    ['a pen stroke width that is null', { id: 'p', kind: 'pen', points: [{ x: 1, y: 1 }], stroke: { color: red, width: null } }],
  ])('leaves out a record with a malformed optional field: %s', (_, record) => {
    expect(pasted([record, arrow])).toEqual([arrow]);
  });

  it('rebuilds records from the fields their kind allows, dropping a planted link', () => {
    const styled = { id: 'r', kind: 'rect', bounds: box, stroke: { color: red, width: 5 }, fill: null, cornerRadius: 4, rotation: 30 };
    expect(pasted([{ ...styled, link: 'https://example.org/', onclick: 'x' }, { ...note, color: { ...red, extra: 1 } }])).toEqual([
      styled,
      { id: 'n1', kind: 'highlight', bounds: box, color: red },
    ]);
  });

  it.each([
    ['a file path', '/etc/passwd', false],
    ['a web address', 'https://example.org/cat.png', false],
    ['a file address', 'file:///home/user/secret.png', false],
    ['another kind of picture', 'data:image/svg+xml;base64,PHN2Zz4=', false],
    ['PNG data followed by more', 'data:image/png;base64,iVBORw0K" onerror="x', false],
    ['PNG data', 'data:image/png;base64,iVBORw0KGgo=', true],
  ])('takes a pasted picture only as PNG data: %s', (_, src, taken) => {
    expect(pasted([picture(src)])).toEqual(taken ? [picture(src)] : null);
  });
});

describe('pasted copies', () => {
  const size = { width: 200, height: 100 };
  it('are offset by the given distance with new ids', () => {
    const [copy] = pastedCopies([arrow], 8, size, { x: 0, y: 0 }, estimateMeasure) as [typeof arrow];
    expect(copy.id).not.toBe(arrow.id);
    expect([copy.start, copy.end]).toEqual([{ x: 18, y: 18 }, { x: 58, y: 38 }]);
  });

  it('are centred on the view when the offset would put them off the picture', () => {
    const [copy] = pastedCopies([arrow], 400, size, { x: 100, y: 50 }, estimateMeasure) as [typeof arrow];
    const mid = { x: (copy.start.x + copy.end.x) / 2, y: (copy.start.y + copy.end.y) / 2 };
    expect(Math.abs(mid.x - 100)).toBeLessThan(3);
    expect(Math.abs(mid.y - 50)).toBeLessThan(3);
  });

  it('keep redactions on the picture', () => {
    const redaction: Annotation = { id: 'r', kind: 'redaction', bounds: { x: 150, y: 60, width: 40, height: 30 } };
    const [copy] = pastedCopies([redaction], 20, size, { x: 0, y: 0 }, estimateMeasure);
    expect(copy).toMatchObject({ kind: 'redaction', bounds: { x: 160, y: 70, width: 40, height: 30 } });
  });
});
