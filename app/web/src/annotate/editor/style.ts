// The annotation tools and the tool style: which tool draws, in what colour, outline, size and
// variant. The editor, its option bars and the recording bar all read the one stored style.

import type { Color, StampSymbol } from '../geometry/types';
import { readSetting, writeSetting } from '../../storage';
import { tKey } from '../../i18n/tKey';

export type ToolId = 'select' | 'arrow' | 'text' | 'shape' | 'pen' | 'redact' | 'crop' | 'marker' | 'stamp';
export type ShapeVariant = 'roundRect' | 'rect' | 'ellipse' | 'line' | 'highlightBox';
export type PenVariant = 'pen' | 'highlighter';
export type RedactVariant = 'pixelate' | 'round' | 'erase' | 'eraseRound';
export type SizeKey = 's' | 'm' | 'l' | 'xl' | 'xxl';

export interface ToolStyle {
  color: Color;
  outline: Color;
  size: SizeKey;
  shape: ShapeVariant;
  shapeFill: boolean;
  pen: PenVariant;
  redact: RedactVariant;
}

export const SIZE_KEYS: readonly SizeKey[] = ['s', 'm', 'l', 'xl', 'xxl'];

export const SIZE_NAMES: Readonly<Record<SizeKey, string>> = {
  s: tKey('Small'), m: tKey('Medium'), l: tKey('Large'), xl: tKey('Extra large'), xxl: tKey('Huge'),
};

export const SIZE_MULTIPLIERS: Readonly<Record<SizeKey, number>> = { s: 1, m: 1.6, l: 2.4, xl: 3.4, xxl: 4.8 };

const opaque = (r: number, g: number, b: number): Color => ({ r, g, b, a: 255 });

export interface NamedColour {
  name: string;
  color: Color;
}

export const COLOURS: readonly NamedColour[] = [
  { name: tKey('Pink'), color: opaque(240, 50, 110) },
  { name: tKey('Red'), color: opaque(232, 48, 48) },
  { name: tKey('Orange'), color: opaque(255, 149, 0) },
  { name: tKey('Yellow'), color: opaque(255, 204, 0) },
  { name: tKey('Green'), color: opaque(52, 199, 89) },
  { name: tKey('Blue'), color: opaque(10, 132, 255) },
  { name: tKey('Purple'), color: opaque(175, 82, 222) },
  { name: tKey('Black'), color: opaque(28, 28, 30) },
  { name: tKey('White'), color: opaque(255, 255, 255) },
];

// The option bars offer the first three borders; the rest follow the colour palette.
export const BORDERS: readonly NamedColour[] = [
  { name: tKey('White'), color: opaque(255, 255, 255) },
  { name: tKey('Black'), color: opaque(0, 0, 0) },
  { name: tKey('None'), color: { r: 255, g: 255, b: 255, a: 0 } },
  ...COLOURS.slice(0, 7),
];

export const TEXT_BACKGROUNDS: readonly { name: string; color: Color | null }[] = [
  { name: tKey('None'), color: null },
  { name: tKey('White'), color: opaque(255, 255, 255) },
  { name: tKey('Black'), color: opaque(28, 28, 30) },
  { name: tKey('Yellow'), color: opaque(255, 204, 0) },
];

export type StampKey = 'approved' | 'rejected' | 'warning' | 'info' | 'notice' | 'love' | 'confidential' | 'onhold';

export interface StampEntry {
  key: StampKey;
  label: string;
  symbol: StampSymbol;
  color: Color;
}

export const STAMPS: readonly StampEntry[] = [
  { key: 'approved', label: tKey('Approved'), symbol: 'check', color: opaque(52, 199, 89) },
  { key: 'rejected', label: tKey('Rejected'), symbol: 'cross', color: opaque(232, 48, 48) },
  { key: 'warning', label: tKey('Warning'), symbol: 'exclamation', color: opaque(255, 149, 0) },
  { key: 'info', label: tKey('Info'), symbol: 'info', color: opaque(10, 132, 255) },
  { key: 'notice', label: tKey('Notice'), symbol: 'flag', color: opaque(175, 82, 222) },
  { key: 'love', label: tKey('Love'), symbol: 'heart', color: opaque(240, 50, 110) },
  { key: 'confidential', label: tKey('Confidential'), symbol: 'lock', color: opaque(28, 28, 30) },
  { key: 'onhold', label: tKey('On hold'), symbol: 'pause', color: opaque(142, 142, 147) },
];

export interface ToolEntry {
  id: ToolId;
  label: string;
  key: string | null;
}

export const TOOLS: readonly ToolEntry[] = [
  { id: 'select', label: tKey('Select'), key: 'V' },
  { id: 'arrow', label: tKey('Arrow'), key: 'A' },
  { id: 'text', label: tKey('Text'), key: 'T' },
  { id: 'shape', label: tKey('Shape'), key: 'R' },
  { id: 'pen', label: tKey('Pen'), key: 'P' },
  { id: 'redact', label: tKey('Redact'), key: 'B' },
  { id: 'crop', label: tKey('Crop'), key: 'C' },
  { id: 'marker', label: tKey('Step marker'), key: 'N' },
  { id: 'stamp', label: tKey('Stamp'), key: null },
];

export const DEFAULT_STYLE: ToolStyle = {
  color: COLOURS[0].color,
  outline: opaque(255, 255, 255),
  size: 'l',
  shape: 'roundRect',
  shapeFill: false,
  pen: 'pen',
  redact: 'pixelate',
};

export const TOOL_STYLE_KEY = 'tavrik.toolStyle';

const isChannel = (v: unknown) => typeof v === 'number' && Number.isFinite(v);

function isColor(v: unknown): v is Color {
  if (typeof v !== 'object' || v === null) return false;
  const c = v as Record<string, unknown>;
  return isChannel(c.r) && isChannel(c.g) && isChannel(c.b) && isChannel(c.a);
}

const oneOf = <T extends string>(allowed: readonly T[], v: unknown): v is T =>
  typeof v === 'string' && (allowed as readonly string[]).includes(v);

// A stored style is merged over the default, field by field, so one bad field (an older version's
// value, a hand edit) costs only that field; a wrong colour or size makes the whole entry invalid.
export function parseToolStyle(text: string | null): ToolStyle {
  if (text === null) return DEFAULT_STYLE;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return DEFAULT_STYLE;
  }
  if (typeof stored !== 'object' || stored === null) return DEFAULT_STYLE;
  const s = stored as Record<string, unknown>;
  if (!isColor(s.color) || (s.outline !== undefined && !isColor(s.outline)) || !oneOf(SIZE_KEYS, s.size)) return DEFAULT_STYLE;
  return {
    color: s.color,
    outline: isColor(s.outline) ? s.outline : DEFAULT_STYLE.outline,
    size: s.size,
    shape: oneOf(['roundRect', 'rect', 'ellipse', 'line', 'highlightBox'] as const, s.shape) ? s.shape : DEFAULT_STYLE.shape,
    shapeFill: typeof s.shapeFill === 'boolean' ? s.shapeFill : DEFAULT_STYLE.shapeFill,
    pen: oneOf(['pen', 'highlighter'] as const, s.pen) ? s.pen : DEFAULT_STYLE.pen,
    redact: oneOf(['pixelate', 'round', 'erase', 'eraseRound'] as const, s.redact) ? s.redact : DEFAULT_STYLE.redact,
  };
}

export const readToolStyle = (): ToolStyle => parseToolStyle(readSetting(TOOL_STYLE_KEY));

export const writeToolStyle = (style: ToolStyle) => writeSetting(TOOL_STYLE_KEY, JSON.stringify(style));
