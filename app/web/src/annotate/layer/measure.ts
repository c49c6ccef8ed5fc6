// The text measure the page lays annotation text out with: the width of the text in bold in the
// annotation fonts, measured once per size and text.

import { estimateMeasure, type Measure } from '../geometry/types';

export const ANNOTATION_FONTS = '"Arial Rounded MT Bold", "Helvetica Neue", "Segoe UI", Arial, "DejaVu Sans", sans-serif';
export const annotationFont = (size: number) => `bold ${size}px ${ANNOTATION_FONTS}`;

const CACHE_LIMIT = 2000;

export function createMeasure(context: Pick<CanvasRenderingContext2D, 'font' | 'measureText'> | null): Measure {
  if (!context) return estimateMeasure;
  const widths = new Map<string, number>();
  return (text, size) => {
    const key = `${size}\u0000${text}`;
    const known = widths.get(key);
    if (known !== undefined) return known;
    if (widths.size >= CACHE_LIMIT) widths.clear();
    context.font = annotationFont(size);
    const width = context.measureText(text).width;
    widths.set(key, width);
    return width;
  };
}

let shared: Measure | null = null;

// The page's measure, made on first use; the estimate where there is no drawing context.
export function pageMeasure(): Measure {
  if (!shared) {
    const context = typeof document === 'undefined' ? null : document.createElement('canvas').getContext?.('2d') ?? null;
    shared = createMeasure(context);
  }
  return shared;
}
