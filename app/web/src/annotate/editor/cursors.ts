// The drawing tools' pointer: a crosshair (an I-beam for texts) at the lower left and, at the top right,
// the tool's figure in the current colour, or for step markers the number the next click places.

import type { Color } from '../geometry/types';
import type { ToolId } from './style';

const SIZE = 56;
const HOT = { x: 10, y: 45 };

const rgb = (c: Color) => `rgb(${c.r},${c.g},${c.b})`;

// Each figure drawn twice: a wide white halo under the stroke in the tool's colour.
const GLYPHS: Partial<Record<ToolId, string>> = {
  arrow: 'M30 24 L48 6 M38 6 H48 V16',
  shape: 'M30 8 H48 V22 H30 Z',
  pen: 'M30 22 C34 10 38 24 42 12 S48 8 48 8',
  redact: 'M30 9 H48 V21 H30 Z M34 9 V21 M39 9 V21 M44 9 V21',
  crop: 'M34 4 V18 H50 M30 8 H44 V24',
  stamp: 'M39 15 m-9 0 a9 9 0 1 0 18 0 a9 9 0 1 0 -18 0 M35 15 L38 18 L43 12',
};

const crosshair = (stroke: string, width: number) =>
  `<path d="M${HOT.x} ${HOT.y - 9} V${HOT.y + 9} M${HOT.x - 9} ${HOT.y} H${HOT.x + 9}" stroke="${stroke}" stroke-width="${width}" stroke-linecap="round"/>`;

const iBeam = (stroke: string, width: number) =>
  `<path d="M${HOT.x - 4} ${HOT.y - 9} H${HOT.x + 4} M${HOT.x - 4} ${HOT.y + 9} H${HOT.x + 4} M${HOT.x} ${HOT.y - 9} V${HOT.y + 9}" stroke="${stroke}" stroke-width="${width}" stroke-linecap="round"/>`;

function markerDisc(color: Color, next: number): string {
  const digits = String(next);
  const size = digits.length === 1 ? 14 : digits.length === 2 ? 11.5 : 9;
  return `<circle cx="40" cy="16" r="12" fill="${rgb(color)}" stroke="white" stroke-width="2.5"/>`
    + `<text x="40" y="16" dy="0.35em" text-anchor="middle" font-family="sans-serif" font-weight="bold" font-size="${size}" fill="white">${digits}</text>`;
}

function cursorUrl(svg: string, fallback: string): string {
  const image = `<svg xmlns="http://www.w3.org/2000/svg" width="${SIZE}" height="${SIZE}" fill="none">${svg}</svg>`;
  return `url("data:image/svg+xml,${encodeURIComponent(image)}") ${HOT.x} ${HOT.y}, ${fallback}`;
}

// The CSS cursor of a tool, or null for the viewer's own (the select tool).
export function toolCursor(tool: ToolId, color: Color, nextStep: number): string | null {
  if (tool === 'select') return null;
  const pointer = tool === 'text' ? iBeam('white', 4) + iBeam('black', 1.5) : crosshair('white', 4) + crosshair('black', 1.5);
  if (tool === 'text') return cursorUrl(pointer, 'text');
  if (tool === 'marker') return cursorUrl(pointer + markerDisc(color, nextStep), 'crosshair');
  const glyph = GLYPHS[tool];
  const figure = glyph
    ? `<path d="${glyph}" stroke="white" stroke-width="6" stroke-linejoin="round" stroke-linecap="round"/>`
      + `<path d="${glyph}" stroke="${rgb(color)}" stroke-width="2.5" stroke-linejoin="round" stroke-linecap="round"/>`
    : '';
  return cursorUrl(pointer + figure, 'crosshair');
}
