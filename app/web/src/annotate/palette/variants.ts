// The variants of the tools that have them, as their menus offer them.

import type { PenVariant, RedactVariant, ShapeVariant, ToolStyle } from '../editor/style';
import { tKey } from '../../i18n/tKey';

export interface Variant {
  label: string;
  patch: Partial<ToolStyle>;
  checked: (style: ToolStyle) => boolean;
}

const shape = (v: ShapeVariant, label: string): Variant => ({ label, patch: { shape: v }, checked: (s) => s.shape === v });
const pen = (v: PenVariant, label: string): Variant => ({ label, patch: { pen: v }, checked: (s) => s.pen === v });
const redact = (v: RedactVariant, label: string): Variant => ({ label, patch: { redact: v }, checked: (s) => s.redact === v });

export const VARIANTS: Readonly<Partial<Record<'shape' | 'pen' | 'redact', readonly Variant[]>>> = {
  shape: [
    shape('roundRect', tKey('Rounded rectangle')), shape('rect', tKey('Rectangle')), shape('line', tKey('Line')), shape('ellipse', tKey('Ellipse')),
    shape('highlightBox', tKey('Highlight box')),
  ],
  pen: [pen('pen', tKey('Pen')), pen('highlighter', tKey('Highlighter'))],
  redact: [
    redact('pixelate', tKey('Obscure: rectangle (pixelate, not secure)')), redact('round', tKey('Obscure: round (pixelate, not secure)')),
    redact('erase', tKey('Remove: rectangle (blend of the colours around)')), redact('eraseRound', tKey('Remove: round (blend of the colours around)')),
  ],
};

// Outline and fill mean nothing to a highlight box or a line.
export const fillApplies = (style: ToolStyle): boolean => style.shape !== 'highlightBox' && style.shape !== 'line';
