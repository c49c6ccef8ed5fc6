import { expect, it } from 'vitest';
import { demoAnnotations } from './demo';

it('places the demonstration set by fractions of a 1200 × 900 picture with a stroke unit of 3', () => {
  const set = demoAnnotations(1200, 900);
  expect(set.map((a) => a.kind)).toEqual(['redaction', 'redaction', 'highlight', 'pen', 'rect', 'arrow', 'arrow', 'text', 'text',
    'stamp', 'emoji', 'emoji', 'marker', 'ellipse']);
  expect(new Set(set.map((a) => a.id)).size).toBe(14);
  expect(set[0]).toMatchObject({ bounds: { x: 504, y: 702 }, method: 'solid' });
  expect((set[0] as { bounds: { width: number } }).bounds.width).toBeCloseTo(168, 9);
  expect(set[3]).toMatchObject({ stroke: { width: 18 }, highlighter: true });
  expect((set[3] as { points: unknown[] }).points).toHaveLength(24);
  expect(set[4]).toMatchObject({ stroke: { color: { r: 240, g: 50, b: 110 }, width: 3 }, cornerRadius: 0.14 * 270 });
  expect(set[8]).toMatchObject({ content: 'Best screenshot editing app', size: 24, rotation: -8 });
  expect(set[9]).toMatchObject({ symbol: 'check', label: 'Approved', radius: 15, color: { r: 52, g: 199, b: 89 } });
  expect(set[11]).toMatchObject({ glyph: '2764', size: 42, rotation: 15 });
});
