// The demonstration set a window shows when opened with the demonstration parameter: one of nearly
// every kind, placed by fractions of the picture so that it fits any size.

import { roundRectRadius } from './shapes';
import { defaultStrokeUnit, newAnnotationId, type Annotation, type Color } from './types';

const PINK: Color = { r: 240, g: 50, b: 110, a: 255 };
const GREEN: Color = { r: 52, g: 199, b: 89, a: 255 };
const MARKING: Color = { r: 255, g: 204, b: 0, a: 115 };
const BLACK: Color = { r: 0, g: 0, b: 0, a: 255 };
const WHITE: Color = { r: 255, g: 255, b: 255, a: 255 };

export function demoAnnotations(w: number, h: number): Annotation[] {
  const u = defaultStrokeUnit(w, h);
  const at = (fx: number, fy: number) => ({ x: fx * w, y: fy * h });
  const box = (fx: number, fy: number, fw: number, fh: number) => ({ x: fx * w, y: fy * h, width: fw * w, height: fh * h });
  const id = () => newAnnotationId();
  const rounded = box(0.1, 0.27, 0.46, 0.3);
  return [
    { kind: 'redaction', id: id(), bounds: box(0.42, 0.78, 0.14, 0.05), method: 'solid' },
    { kind: 'redaction', id: id(), bounds: box(0.44, 0.84, 0.16, 0.08), method: 'pixelate' },
    { kind: 'highlight', id: id(), bounds: box(0.08, 0.1, 0.22, 0.05), color: MARKING },
    {
      kind: 'pen', id: id(), points: Array.from({ length: 24 }, (_, k) => at(0.1 + 0.01 * k, 0.2 + 0.006 * Math.sin(k / 3))),
      stroke: { color: MARKING, width: 6 * u }, highlighter: true,
    },
    {
      kind: 'rect', id: id(), bounds: rounded, stroke: { color: PINK, width: u },
      cornerRadius: roundRectRadius(rounded.width, rounded.height, u), outline: BLACK,
    },
    { kind: 'arrow', id: id(), start: at(0.1, 0.66), end: at(0.04, 0.6), stroke: { color: PINK, width: 3 * u } },
    { kind: 'arrow', id: id(), start: at(0.2, 0.7), via: at(0.3, 0.84), end: at(0.5, 0.82), stroke: { color: PINK, width: 3 * u } },
    { kind: 'text', id: id(), position: at(0.14, 0.64), content: 'Blur tool', color: PINK, size: 8 * u },
    { kind: 'text', id: id(), position: at(0.62, 0.78), content: 'Best screenshot editing app', color: PINK, size: 8 * u, rotation: -8 },
    { kind: 'stamp', id: id(), position: at(0.7, 0.45), symbol: 'check', color: GREEN, radius: 5 * u, label: 'Approved' },
    { kind: 'emoji', id: id(), center: at(0.86, 0.56), size: 14 * u, glyph: '1f600' },
    { kind: 'emoji', id: id(), center: at(0.78, 0.2), size: 14 * u, glyph: '2764', rotation: 15 },
    { kind: 'marker', id: id(), position: at(0.9, 0.3), number: 1, color: PINK, radius: 5 * u },
    { kind: 'ellipse', id: id(), bounds: box(0.66, 0.1, 0.2, 0.1), stroke: { color: WHITE, width: u }, outline: BLACK },
  ];
}
