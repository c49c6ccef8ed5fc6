import { expect, it } from 'vitest';
import { createMeasure, firstInstalledFace } from './measure';

// A system's fonts: what each family name draws as, the look-alikes standing in for missing names.
const system = (faces: Record<string, string>) => (font: string) => {
  const family = /"([^"]+)"/.exec(font)?.[1];
  return (family && faces[family]) ?? 'monospace';
};

it.each([
  ['a look-alike standing in for Arial is passed over', { Arial: 'nimbus', 'Nimbus Sans': 'nimbus', 'DejaVu Sans': 'dejavu' }, 'DejaVu Sans'],
  ['Arial itself is taken', { Arial: 'arial', 'Nimbus Sans': 'nimbus', 'DejaVu Sans': 'dejavu' }, 'Arial'],
  ['an earlier family wins', { 'Segoe UI': 'segoe', Arial: 'arial' }, 'Segoe UI'],
  ['no listed family at all', { 'Nimbus Sans': 'nimbus' }, null],
])('%s', (_, faces, expected) => {
  expect(firstInstalledFace(system(faces))).toBe(expected);
});

it('measures bold text in the annotation face once per size and text', () => {
  const fonts: string[] = [];
  const context = { font: '', measureText: (text: string) => ({ width: text.length * 10 }) as TextMetrics };
  const measure = createMeasure(new Proxy(context, { set: (target, key, value) => (key === 'font' && fonts.push(value), Reflect.set(target, key, value)) }));
  expect(measure('abc', 12)).toBe(30);
  expect(measure('abc', 12)).toBe(30);
  expect(fonts).toHaveLength(1);
  expect(fonts[0]).toMatch(/^bold 12px .*"DejaVu Sans", sans-serif$/);
});
