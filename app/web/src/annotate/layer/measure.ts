// The face annotation text is drawn and measured in, and the text measure the page lays it out with.
//
// The core draws with the first family of the list that is installed under that very name. A browser
// on Linux also accepts the look-alike the system offers for a missing family (a metric clone standing
// in for Arial, say), which would draw text the export does not have; the page therefore names the
// face it finds installed first, ahead of the list.

import { estimateMeasure, type Measure } from '../geometry/types';

export const FACE_LIST = ['Arial Rounded MT Bold', 'Helvetica Neue', 'Segoe UI', 'Arial', 'DejaVu Sans'];
// Faces systems put in place of a missing Arial or Helvetica.
const LOOK_ALIKES = ['Nimbus Sans', 'Nimbus Sans L', 'Liberation Sans', 'Arimo', 'TeX Gyre Heros', 'FreeSans'];

const quoted = (family: string) => `"${family}"`;

// `draw` renders a sample in a CSS font and returns something equal for equal drawings. A family is
// installed when its drawing differs from the fallback's and from every look-alike's of another name.
export function firstInstalledFace(draw: (font: string) => string): string | null {
  const sample = (family: string) => draw(`bold 32px ${quoted(family)}, monospace`);
  const fallback = draw('bold 32px monospace');
  for (const family of FACE_LIST) {
    const drawing = sample(family);
    if (drawing === fallback) continue;
    if (LOOK_ALIKES.some((other) => other !== family && sample(other) === drawing)) continue;
    return family;
  }
  return null;
}

let chosen: string | null | undefined;

function canvasDrawer(): ((font: string) => string) | null {
  if (typeof document === 'undefined') return null;
  const canvas = document.createElement('canvas');
  canvas.width = 400;
  canvas.height = 48;
  const context = canvas.getContext?.('2d', { willReadFrequently: true });
  if (!context) return null;
  return (font) => {
    context.clearRect(0, 0, canvas.width, canvas.height);
    context.font = font;
    context.fillText('Hamburgefonstiv 0123', 2, 36);
    return Array.from(context.getImageData(0, 0, canvas.width, canvas.height).data.filter((_, i) => i % 4 === 3)).join(',');
  };
}

// The CSS font list of annotation text: the installed face first, then the list as written.
export function annotationFonts(): string {
  if (chosen === undefined) {
    const draw = canvasDrawer();
    chosen = draw ? firstInstalledFace(draw) : null;
  }
  return [...(chosen ? [chosen] : []), ...FACE_LIST].map(quoted).join(', ') + ', sans-serif';
}

export const annotationFont = (size: number) => `bold ${size}px ${annotationFonts()}`;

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
