// The text a selection in a page's text layer copies: the selected parts in document order, laid out
// as the reader sees them rather than as PDF.js happened to split its items.

import { needsSpace } from './readingLines';

export interface SelectedPart {
  text: string;
  // The part's screen rectangle.
  left: number;
  right: number;
  top: number;
  bottom: number;
}

const trimEnd = (line: string) => line.replace(/[ \t]+$/u, '');

export function copiedText(parts: readonly SelectedPart[]): string {
  let text = '';
  let previous: SelectedPart | null = null;
  for (const part of parts) {
    if (previous) {
      const smaller = Math.min(previous.bottom - previous.top, part.bottom - part.top);
      const sameLine = Math.abs((previous.top + previous.bottom) / 2 - (part.top + part.bottom) / 2) < smaller / 2;
      if (!sameLine) text = `${trimEnd(text)}\n`;
      else if (needsSpace(text, part.text, part.left - previous.right, smaller)) text += ' ';
    }
    text += part.text;
    previous = part;
  }
  return trimEnd(text);
}
