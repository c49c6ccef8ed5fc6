import { describe, expect, it } from 'vitest';
import { drawOrder, hitTest, marqueeHits, topmostHit } from './hit';
import { readSharedCases } from './sharedCases';
import { estimateMeasure, type Annotation, type Point } from './types';

interface HitCase {
  case: string;
  annotation: Annotation;
  point: Point;
  tolerance: number;
  hit: boolean;
}

describe('hit testing', () => {
  it.each(readSharedCases<HitCase>('hits.json').map((c) => [c.case, c] as const))('%s', (_, c) => {
    expect(hitTest(c.annotation, c.point, c.tolerance, estimateMeasure)).toBe(c.hit);
  });
});

const black = { r: 0, g: 0, b: 0, a: 255 };
const picture: Annotation = { kind: 'image', id: 'pic', bounds: { x: 0, y: 0, width: 100, height: 100 }, src: 'data:' };
const text: Annotation = { kind: 'text', id: 'txt', position: { x: 10, y: 10 }, content: 'Hi', color: black, size: 20 };
const solid: Annotation = { kind: 'redaction', id: 'red', bounds: { x: 0, y: 0, width: 60, height: 60 }, method: 'solid' };
const pixels: Annotation = { kind: 'redaction', id: 'pix', bounds: { x: 0, y: 0, width: 60, height: 60 }, method: 'pixelate' };
const line: Annotation = { kind: 'arrow', id: 'arr', start: { x: 0, y: 50 }, end: { x: 100, y: 50 }, stroke: { color: black, width: 4 } };

it('finds a text over a pasted picture or a redaction first, whatever the list order', () => {
  expect(topmostHit([text, picture], { x: 15, y: 15 }, 0, estimateMeasure)?.id).toBe('txt');
  expect(topmostHit([text, solid, picture], { x: 15, y: 15 }, 0, estimateMeasure)?.id).toBe('txt');
  expect(topmostHit([text, picture, solid], { x: 50, y: 40 }, 0, estimateMeasure)?.id).toBe('red');
  expect(topmostHit([picture, solid], { x: 80, y: 80 }, 0, estimateMeasure)?.id).toBe('pic');
  expect(topmostHit([picture], { x: 101, y: 50 }, 0, estimateMeasure)).toBeNull();
});

it('draws pictures, then pixelations, then other redactions, then the rest in list order', () => {
  expect(drawOrder([line, solid, text, pixels, picture]).map((a) => a.id)).toEqual(['pic', 'pix', 'red', 'arr', 'txt']);
});

it('catches with a marquee what it touches once turned, link notes never', () => {
  const turned: Annotation = { kind: 'rect', id: 'turned', bounds: { x: 100, y: 100, width: 200, height: 20 }, rotation: 90, fill: black };
  const note: Annotation = { kind: 'highlight', id: 'note', bounds: { x: 0, y: 0, width: 400, height: 400 }, color: black, link: { url: 'x' } };
  // Turned upright about its centre (200, 110), it reaches up to y = 10.
  expect(marqueeHits([turned, note], { x: 195, y: 0, width: 10, height: 10 }, estimateMeasure)).toEqual(['turned']);
  expect(marqueeHits([turned, note], { x: 195, y: 0, width: 10, height: 9.5 }, estimateMeasure)).toEqual([]);
  expect(marqueeHits([turned], { x: 211, y: 50, width: -1, height: 1 }, estimateMeasure)).toEqual(['turned']);
});
