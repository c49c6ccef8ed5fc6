// White bold lettering on a drawn disc or pill, in the fonts the core's renderer uses.

import { annotationFonts } from './measure';

export function Lettering({ text, x, y, size, anchor = 'start' }: { text: string; x: number; y: number; size: number; anchor?: 'start' | 'middle' }) {
  return (
    <text x={x} y={y} fontSize={size} fontWeight="bold" fontFamily={annotationFonts()} textAnchor={anchor} fill="#fff" style={{ whiteSpace: 'pre' }}>
      {text}
    </text>
  );
}
