import { describe, expect, it } from 'vitest';
import { drawn, hasSize, type Stroke } from './drawing';
import { DEFAULT_STYLE } from './style';

const base: Stroke = { tool: 'arrow', id: 'd', style: DEFAULT_STYLE, unit: 2, points: [{ x: 10, y: 10 }, { x: 60, y: 12 }], shift: false, picture: { width: 100, height: 80 }, live: false };
const pink = DEFAULT_STYLE.color;
const white = DEFAULT_STYLE.outline;

describe('drawing tools', () => {
  it.each([
    ['an arrow 3u wide', {}, { id: 'd', kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 60, y: 12 }, stroke: { color: pink, width: expect.closeTo(14.4) }, outline: white }],
    ['an arrow snapped flat with Shift', { shift: true }, { kind: 'arrow', end: { x: 60, y: 10 } }],
    ['a line u wide', { tool: 'shape', style: { ...DEFAULT_STYLE, shape: 'line' } }, { kind: 'arrow', head: false, stroke: { color: pink, width: 4.8 } }],
    ['a filled ellipse', { tool: 'shape', style: { ...DEFAULT_STYLE, shape: 'ellipse', shapeFill: true } },
      { kind: 'ellipse', bounds: { x: 10, y: 10, width: 50, height: 2 }, fill: pink }],
    ['a highlight box', { tool: 'shape', style: { ...DEFAULT_STYLE, shape: 'highlightBox' } }, { kind: 'highlight', color: { ...pink, a: 115 } }],
    ['a highlighter 6u wide without outline', { tool: 'pen', style: { ...DEFAULT_STYLE, pen: 'highlighter' } },
      { kind: 'pen', highlighter: true, stroke: { color: { ...pink, a: 115 }, width: expect.closeTo(28.8) } }],
    ['a round removal clipped to the picture', { tool: 'redact', style: { ...DEFAULT_STYLE, redact: 'eraseRound' }, points: [{ x: -5, y: 70 }, { x: 30, y: 95 }] },
      { kind: 'redaction', method: 'erase', shape: 'ellipse', bounds: { x: 0, y: 70, width: 30, height: 10 } }],
    ['a square redaction with Shift pulled back onto the picture', { tool: 'redact', shift: true, points: [{ x: 90, y: 10 }, { x: 130, y: 50 }] },
      { kind: 'redaction', method: 'pixelate', bounds: { x: 90, y: 10, width: 10, height: 10 } }],
    ['a solid redaction over a live picture', { tool: 'redact', live: true }, { kind: 'redaction', method: 'solid' }],
  ] as [string, Partial<Stroke>, object][])('%s', (_, change, expected) => {
    expect(drawn({ ...base, ...change })).toMatchObject(expected);
  });

  it('adds only what has size', () => {
    expect(hasSize(drawn({ ...base, points: [{ x: 1, y: 1 }, { x: 1.5, y: 1.5 }] }))).toBe(false);
    expect(hasSize(drawn({ ...base, points: [{ x: 1, y: 1 }, { x: 2, y: 1 }] }))).toBe(true);
    expect(hasSize(drawn({ ...base, tool: 'pen', points: [{ x: 1, y: 1 }] }))).toBe(false);
    expect(hasSize(drawn({ ...base, tool: 'shape', points: [{ x: 1, y: 1 }, { x: 9, y: 1.5 }] }))).toBe(false);
  });
});
