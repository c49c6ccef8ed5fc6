// How large new annotations are drawn: every dimension is a multiple of the picture's stroke unit times
// the style's size, and reading a style back from an annotation inverts the same table.

import { defaultStrokeUnit, type Annotation } from '../geometry/types';
import { SIZE_KEYS, SIZE_MULTIPLIERS, type SizeKey } from './style';

// Multiples of u = unit × size multiplier.
export const FACTORS = {
  arrow: 3, line: 1, stroke: 1, pen: 1, highlighter: 6, text: 8, marker: 5, stamp: 5, emoji: 14,
} as const;

export type Dimension = keyof typeof FACTORS;

export const pictureUnit = (size: { width: number; height: number } | null) => (size ? defaultStrokeUnit(size.width, size.height) : 2);

export const dimension = (kind: Dimension, size: SizeKey, unit: number) => FACTORS[kind] * unit * SIZE_MULTIPLIERS[size];

// Which dimension of an annotation its size sets, and how large it is.
export function measuredDimension(a: Annotation): { kind: Dimension; value: number } | null {
  switch (a.kind) {
    case 'arrow':
      return { kind: a.head === false ? 'line' : 'arrow', value: a.stroke.width };
    case 'rect':
    case 'ellipse':
      return a.stroke ? { kind: 'stroke', value: a.stroke.width } : null;
    case 'pen':
      return { kind: a.highlighter ? 'highlighter' : 'pen', value: a.stroke.width };
    case 'text':
      return { kind: 'text', value: a.size };
    case 'marker':
    case 'stamp':
      return { kind: a.kind, value: a.radius };
    case 'emoji':
      return { kind: 'emoji', value: a.size };
    default:
      return null;
  }
}

// The size key whose multiplier lies nearest on a logarithmic scale.
export function sizeKeyOf(a: Annotation, unit: number): SizeKey | null {
  const measured = measuredDimension(a);
  if (!measured || !(measured.value > 0)) return null;
  const ratio = measured.value / (unit * FACTORS[measured.kind]);
  const distance = (k: SizeKey) => Math.abs(Math.log(SIZE_MULTIPLIERS[k] / ratio));
  return SIZE_KEYS.reduce((best, k) => (distance(k) < distance(best) ? k : best));
}
