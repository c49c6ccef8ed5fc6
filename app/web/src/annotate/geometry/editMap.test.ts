import { describe, expect, it } from 'vitest';
import { textBox } from './bounds';
import { isAffineOn, mapRect, pointMapForEdit, transformAnnotation, type EditOperation } from './editMap';
import { estimateMeasure, type Annotation } from './types';

const black = { r: 0, g: 0, b: 0, a: 255 };
const size = { width: 400, height: 300 };

describe('where a point goes after an edit of a 400 × 300 picture', () => {
  it.each([
    ['a quarter turn', { op: 'rotate', quarterTurns: 1 }, { width: 300, height: 400 }, { x: 280, y: 10 }],
    ['a half turn', { op: 'rotate', quarterTurns: 2 }, size, { x: 390, y: 280 }],
    ['three quarter turns', { op: 'rotate', quarterTurns: 3 }, { width: 300, height: 400 }, { x: 20, y: 390 }],
    ['a horizontal flip', { op: 'flip', axis: 'horizontal' }, size, { x: 390, y: 20 }],
    ['a crop from (4.5, 5.2)', { op: 'crop', rect: { x: 4.5, y: 5.2, width: 100, height: 100 } }, { width: 101, height: 101 }, { x: 6, y: 15 }],
    ['an extension', { op: 'extend', left: 7, top: 3, right: 0, bottom: 0 }, { width: 407, height: 303 }, { x: 17, y: 23 }],
    ['a resize', { op: 'resize', width: 200, height: 600 }, { width: 200, height: 600 }, { x: 5, y: 40 }],
    ['a half turn by angle', { op: 'rotateAngle', degrees: 180 }, size, { x: 390, y: 280 }],
    ['a perspective that is the identity', { op: 'perspective', quad: [{ x: 0, y: 0 }, { x: 400, y: 0 }, { x: 400, y: 300 }, { x: 0, y: 300 }] }, size, { x: 10, y: 20 }],
  ] as Array<[string, EditOperation, typeof size, { x: number; y: number }]>)('%s', (_, op, after, expected) => {
    const p = pointMapForEdit(op, size, after)!({ x: 10, y: 20 });
    expect(p.x).toBeCloseTo(expected.x, 9);
    expect(p.y).toBeCloseTo(expected.y, 9);
  });

  it('leaves annotations alone for colour edits and quads that cannot be mapped', () => {
    expect(pointMapForEdit({ op: 'adjust' }, size, size)).toBeNull();
    const collapsed = [{ x: 0, y: 0 }, { x: 0, y: 0 }, { x: 0, y: 0 }, { x: 0, y: 0 }];
    expect(pointMapForEdit({ op: 'perspective', quad: collapsed }, size, size)).toBeNull();
  });
});

it('carries a box through a quarter turn as an upright box with its sides exchanged', () => {
  const rect: Annotation = { kind: 'rect', id: 'r', bounds: { x: 10, y: 20, width: 100, height: 40 }, stroke: { color: black, width: 3 }, cornerRadius: 5 };
  const turned = transformAnnotation(rect, pointMapForEdit({ op: 'rotate', quarterTurns: 1 }, size, { width: 300, height: 400 })!, estimateMeasure);
  expect(turned).toMatchObject({ bounds: { x: 240, y: 10, width: 40, height: 100 }, stroke: { width: 3 }, cornerRadius: 5 });
  expect('rotation' in turned).toBe(false);
  // A pasted picture turns instead, keeping its sides.
  const picture: Annotation = { kind: 'image', id: 'i', bounds: rect.bounds, src: 'data:' };
  expect(transformAnnotation(picture, pointMapForEdit({ op: 'rotate', quarterTurns: 1 }, size, size)!, estimateMeasure))
    .toMatchObject({ bounds: { x: 210, y: 40, width: 100, height: 40 }, rotation: 90 });
});

it('keeps a mirrored text reading left to right from the mapped corner that comes first', () => {
  const text: Annotation = { kind: 'text', id: 't', position: { x: 10, y: 20 }, content: 'abc\nab', color: black, size: 10 };
  const width = textBox(text.position, text.content, text.size, estimateMeasure).width;
  const flipped = transformAnnotation(text, pointMapForEdit({ op: 'flip', axis: 'horizontal' }, size, size)!, estimateMeasure);
  expect(flipped).toMatchObject({ position: { x: 390 - width, y: 20 }, size: 10 });
  expect('rotation' in flipped).toBe(false);
  const upsideDown = transformAnnotation(text, pointMapForEdit({ op: 'flip', axis: 'vertical' }, size, size)!, estimateMeasure);
  expect(upsideDown).toMatchObject({ position: { x: 10, y: 280 - 25 } });
});

it('scales sizes with the map and makes redactions the box around their mapped corners', () => {
  const doubled = pointMapForEdit({ op: 'upscale', factor: 2 }, size, { width: 800, height: 600 })!;
  const marker: Annotation = { kind: 'marker', id: 'm', position: { x: 5, y: 5 }, number: 2, color: black, radius: 8, rotation: 30 };
  expect(transformAnnotation(marker, doubled, estimateMeasure)).toMatchObject({ position: { x: 10, y: 10 }, radius: 16 });
  expect((transformAnnotation(marker, doubled, estimateMeasure) as { rotation: number }).rotation).toBeCloseTo(30, 9);
  const redaction: Annotation = { kind: 'redaction', id: 'r', bounds: { x: 0, y: 0, width: 100, height: 50 } };
  const r = transformAnnotation(redaction, pointMapForEdit({ op: 'rotateAngle', degrees: 90 }, size, { width: 300, height: 400 })!, estimateMeasure);
  expect((r as { bounds: { width: number; height: number } }).bounds.width).toBeCloseTo(50, 9);
  expect((r as { bounds: { width: number; height: number } }).bounds.height).toBeCloseTo(100, 9);
});

it('keeps the crop rectangle through an affine map and drops it through a true perspective', () => {
  const crop = { x: 10, y: 10, width: 100, height: 80 };
  const turn = pointMapForEdit({ op: 'rotate', quarterTurns: 1 }, size, { width: 300, height: 400 })!;
  expect(isAffineOn(turn, crop)).toBe(true);
  expect(mapRect(crop, turn)).toEqual({ x: 210, y: 10, width: 80, height: 100 });
  const keystone = [{ x: 40, y: 0 }, { x: 360, y: 0 }, { x: 400, y: 300 }, { x: 0, y: 300 }];
  expect(isAffineOn(pointMapForEdit({ op: 'perspective', quad: keystone }, size, size)!, crop)).toBe(false);
});
