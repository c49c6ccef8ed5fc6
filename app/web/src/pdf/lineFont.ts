// How a retyped PDF line is set: in the page's own font as CSS can find it, with the line's spacing,
// and none of the browser's own touches (kerning, ligatures, made-up bold or italic) that the page lacks.

import type { PdfLine } from '../annotate/geometry/types';

export const lineFont = (line: PdfLine, size: number): string =>
  `${line.italic ? 'italic ' : ''}${line.weight || (line.bold ? 700 : 400)} ${size}px ${line.family}`;

export const lineTextStyle = (line: PdfLine, size: number) => ({
  font: lineFont(line, size),
  letterSpacing: `${(line.tracking || 0) * size}px`,
  fontKerning: 'none',
  fontVariantLigatures: 'none',
  fontSynthesis: 'none',
  whiteSpace: 'pre',
}) as const;
