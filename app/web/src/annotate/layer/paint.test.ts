import { expect, it } from 'vitest';
import type { Annotation } from '../geometry/types';
import { cssColour, finishOf, layerItems } from './paint';

const black = { r: 0, g: 0, b: 0, a: 255 };
const picture: Annotation = { kind: 'image', id: 'pic', bounds: { x: 0, y: 0, width: 10, height: 10 }, src: 'data:' };
const pixels: Annotation = { kind: 'redaction', id: 'pix', bounds: { x: 0, y: 0, width: 10, height: 10 }, method: 'pixelate' };
const solid: Annotation = { kind: 'redaction', id: 'sol', bounds: { x: 0, y: 0, width: 10, height: 10 } };
const text: Annotation = { kind: 'text', id: 'txt', position: { x: 0, y: 0 }, content: 'a', color: black, size: 10 };
const arrow: Annotation = { kind: 'arrow', id: 'arr', start: { x: 0, y: 0 }, end: { x: 9, y: 9 }, stroke: { color: black, width: 2 } };
const note: Annotation = { kind: 'highlight', id: 'note', bounds: { x: 0, y: 0, width: 1, height: 1 }, color: black, link: { url: 'https://a.example/' } };
const draft = (method: 'solid' | 'pixelate' | 'erase'): Annotation => ({ kind: 'redaction', id: 'new', bounds: { x: 1, y: 1, width: 5, height: 5 }, method });

it.each([
  ['a solid redaction after the last picture or redaction', draft('solid'), ['pic', 'pix', 'sol', 'new', 'txt', 'arr']],
  ['a pixelation after the last picture or pixelation', draft('pixelate'), ['pic', 'pix', 'new', 'sol', 'txt', 'arr']],
  ['an erasure after the last picture or pixelation', draft('erase'), ['pic', 'pix', 'new', 'sol', 'txt', 'arr']],
  ['any other draft on top', { ...arrow, id: 'new' }, ['pic', 'pix', 'sol', 'txt', 'arr', 'new']],
])('draws %s, below the texts and arrows already there', (_, drawing, order) => {
  const items = layerItems([text, solid, arrow, note, pixels, picture], drawing, null);
  expect(items.map((i) => i.annotation.id)).toEqual(order);
  expect(items.filter((i) => i.draft).map((i) => i.annotation.id)).toEqual(['new']);
});

it('puts a redaction drawn on an empty list first and leaves out the text being edited', () => {
  expect(layerItems([text, arrow], draft('solid'), 'txt').map((i) => i.annotation.id)).toEqual(['new', 'arr']);
});

it.each([
  ['a thin line', { ...arrow, head: false, stroke: { color: black, width: 2 } }, 1, 1],
  ['a thick pen', { kind: 'pen', id: 'p', points: [], stroke: { color: black, width: 20 } }, 3.6, 2.4],
  ['an arrow', { ...arrow, stroke: { color: black, width: 20 } }, 2.4, 2.4],
  ['a small marker', { kind: 'marker', id: 'm', position: { x: 0, y: 0 }, number: 1, color: black, radius: 10 }, 1.5, 0.8],
  ['a text', { ...text, size: 50 }, 6, 3],
  ['an emoji', { kind: 'emoji', id: 'e', center: { x: 0, y: 0 }, size: 100, glyph: '1f600' }, 5, 4],
] as Array<[string, Annotation, number, number]>)('sizes the outline and shadow of %s', (_, a, outline, shadow) => {
  const finish = finishOf(a);
  expect(finish.outline).toBeCloseTo(outline, 9);
  expect(finish.shadow).toBeCloseTo(shadow, 9);
});

it('writes colours with their alpha to three decimals', () => {
  expect(cssColour({ r: 255, g: 204, b: 0, a: 115 })).toBe('rgba(255,204,0,0.451)');
});
