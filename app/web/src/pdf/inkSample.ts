// The ink and paper colours of a line on a PDF page, read from the page drawn under the line's box:
// the paper is the commonest colour around the box's edge, the ink the pixel that differs most from it.

import type { PDFDocumentProxy } from 'pdfjs-dist';
import type { Color, Rect } from '../annotate/geometry/types';
import { drawPdfRegion } from './drawRegion';

export interface InkAndPaper {
  ink: Color;
  paper: Color;
}

const BLACK: Color = { r: 0, g: 0, b: 0, a: 255 };
const WHITE: Color = { r: 255, g: 255, b: 255, a: 255 };
export const PLAIN_INK: InkAndPaper = { ink: BLACK, paper: WHITE };

const MAX_WIDTH = 4000;
const MAX_HEIGHT = 1000;

// `rgba`: `width` × `height` pixels, rows top down.
export function inkAndPaper(rgba: ArrayLike<number>, width: number, height: number): InkAndPaper {
  // The edge's pixels, grouped by colour with each channel cut to its top four bits.
  const groups = new Map<number, { sum: [number, number, number]; count: number }>();
  const visit = (x: number, y: number) => {
    const i = 4 * (y * width + x);
    const key = ((rgba[i] >> 4) << 8) | ((rgba[i + 1] >> 4) << 4) | (rgba[i + 2] >> 4);
    const group = groups.get(key) ?? { sum: [0, 0, 0], count: 0 };
    group.sum[0] += rgba[i];
    group.sum[1] += rgba[i + 1];
    group.sum[2] += rgba[i + 2];
    group.count += 1;
    groups.set(key, group);
  };
  for (let x = 0; x < width; x++) {
    visit(x, 0);
    if (height > 1) visit(x, height - 1);
  }
  for (let y = 1; y < height - 1; y++) {
    visit(0, y);
    if (width > 1) visit(width - 1, y);
  }
  let largest: { sum: [number, number, number]; count: number } | null = null;
  for (const group of groups.values()) if (!largest || group.count > largest.count) largest = group;
  const paper: Color = largest
    ? { r: Math.round(largest.sum[0] / largest.count), g: Math.round(largest.sum[1] / largest.count), b: Math.round(largest.sum[2] / largest.count), a: 255 }
    : WHITE;
  let ink: Color | null = null;
  let farthest = -1;
  for (let i = 0; i + 3 < Math.min(rgba.length, 4 * width * height); i += 4) {
    const distance = Math.abs(rgba[i] - paper.r) + Math.abs(rgba[i + 1] - paper.g) + Math.abs(rgba[i + 2] - paper.b);
    if (distance > farthest) {
      farthest = distance;
      ink = { r: rgba[i], g: rgba[i + 1], b: rgba[i + 2], a: 255 };
    }
  }
  if (!ink) ink = 0.2126 * paper.r + 0.7152 * paper.g + 0.0722 * paper.b > 128 ? BLACK : WHITE;
  return { ink, paper };
}

export async function samplePdfInk(doc: PDFDocumentProxy, index: number, scale: number, box: Rect): Promise<InkAndPaper> {
  const left = Math.max(0, Math.floor(box.x));
  const top = Math.max(0, Math.floor(box.y));
  const canvas = document.createElement('canvas');
  canvas.width = Math.min(MAX_WIDTH, Math.max(3, Math.ceil(box.x + box.width) - left));
  canvas.height = Math.min(MAX_HEIGHT, Math.max(3, Math.ceil(box.y + box.height) - top));
  try {
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (!context) return PLAIN_INK;
    await drawPdfRegion(doc, index, scale, left, top, canvas).done;
    return inkAndPaper(context.getImageData(0, 0, canvas.width, canvas.height).data, canvas.width, canvas.height);
  } finally {
    canvas.width = 0;
    canvas.height = 0;
  }
}
