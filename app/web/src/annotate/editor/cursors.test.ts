import { describe, expect, it } from 'vitest';
import { toolCursor } from './cursors';

const pink = { r: 240, g: 50, b: 110, a: 255 };
const image = (cursor: string | null) => decodeURIComponent(/data:image\/svg\+xml,([^"]*)/.exec(cursor ?? '')?.[1] ?? '');

describe('tool cursors', () => {
  it.each([
    [7, '14'],
    [42, '11.5'],
    [999, '9'],
  ])('the marker cursor shows step %i in white at font size %s', (next, size) => {
    const cursor = toolCursor('marker', pink, next);
    expect(cursor).toMatch(/"\) 10 45, crosshair$/);
    expect(image(cursor)).toContain(`font-size="${size}" fill="white">${next}</text>`);
    expect(image(cursor)).toContain('fill="rgb(240,50,110)" stroke="white"');
  });

  it('draws the tool figure in the current colour, an I-beam for texts, and leaves selecting to the viewer', () => {
    expect(image(toolCursor('arrow', pink, 1))).toContain('stroke="rgb(240,50,110)"');
    expect(toolCursor('text', pink, 1)).toMatch(/"\) 10 45, text$/);
    expect(toolCursor('select', pink, 1)).toBeNull();
    expect(image(toolCursor('arrow', pink, 1))).toMatch(/^<svg [^>]*width="56" height="56"/);
  });
});
