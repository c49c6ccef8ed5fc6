// The edit modes whose bar is open over the stage, with their values, how each value is set, and the
// edit that Apply sends or the reason it cannot yet. No view code.

import type { Point } from '../annotate/geometry/types';
import { t } from '../i18n';
import type { Adjustment, EditOp, Eye, Fill } from './operations';
import { NO_ADJUSTMENT } from './operations';
import { convex, rotatedByAngle, type Size } from './resultSize';
import { tKey } from '../i18n/tKey';

export interface Margins {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export type Mode =
  | { kind: 'extend'; margins: Margins }
  | { kind: 'straighten'; quad: Point[]; moved: boolean; detecting: boolean }
  | { kind: 'redEye'; eyes: Eye[]; selected: number | null }
  | { kind: 'rotateAngle'; entry: number; fill: Fill }
  | { kind: 'adjust'; values: Adjustment };

export type ModeKind = Mode['kind'];

export const NO_MARGINS: Margins = { left: 0, top: 0, right: 0, bottom: 0 };

// The corners 5 % inside the picture's, clockwise from the top left.
export function insetQuad({ width: w, height: h }: Size): Point[] {
  return [{ x: w * 0.05, y: h * 0.05 }, { x: w * 0.95, y: h * 0.05 }, { x: w * 0.95, y: h * 0.95 }, { x: w * 0.05, y: h * 0.95 }];
}

export function openMode(kind: ModeKind, picture: Size): Mode {
  switch (kind) {
    case 'extend': return { kind, margins: NO_MARGINS };
    case 'straighten': return { kind, quad: insetQuad(picture), moved: false, detecting: true };
    case 'redEye': return { kind, eyes: [], selected: null };
    case 'rotateAngle': return { kind, entry: 0, fill: 'crop' };
    case 'adjust': return { kind, values: NO_ADJUSTMENT };
  }
}

// --- extend

export type ExtendPreset = '+10%' | '+25%' | 'Square' | '16:9';
export const EXTEND_PRESETS: readonly ExtendPreset[] = [tKey('+10%'), tKey('+25%'), tKey('Square'), tKey('16:9')];

export function presetMargins(preset: ExtendPreset, { width, height }: Size): Margins {
  if (preset === '+10%' || preset === '+25%') {
    const p = preset === '+10%' ? 0.1 : 0.25;
    const side = Math.round(width * p);
    const end = Math.round(height * p);
    return { left: side, right: side, top: end, bottom: end };
  }
  const r = preset === 'Square' ? 1 : 16 / 9;
  const grownW = Math.max(width, Math.ceil(height * r)) - width;
  const grownH = Math.max(height, Math.ceil(width / r)) - height;
  // The smaller half goes left and top.
  return { left: Math.floor(grownW / 2), right: grownW - Math.floor(grownW / 2), top: Math.floor(grownH / 2), bottom: grownH - Math.floor(grownH / 2) };
}

// A typed margin: whole, within 0 … twice the side, 0 when it is not a number.
export function clampMargin(value: number, side: number): number {
  const whole = Math.round(value);
  return Number.isFinite(whole) ? Math.min(2 * side, Math.max(0, whole)) : 0;
}

export const extendedSize = (m: Margins, { width, height }: Size): Size => ({ width: width + m.left + m.right, height: height + m.top + m.bottom });

// --- rotate by angle

// The entry clamped to ±45° and rounded to tenths.
export const usedAngle = (entry: number) => (Number.isFinite(entry) ? Math.round(Math.min(45, Math.max(-45, entry)) * 10) / 10 : 0);

export const rotatedSize = (entry: number, fill: Fill, { width, height }: Size): Size => rotatedByAngle(width, height, usedAngle(entry), fill);

// --- red eye (distances in picture pixels; the caller turns screen pixels into them)

export const defaultEyeRadius = ({ width, height }: Size) => Math.max(6, 0.015 * Math.min(width, height));

// The topmost circle whose radius plus the reach covers the point.
export function eyeAt(eyes: readonly Eye[], p: Point, reach: number): number | null {
  for (let i = eyes.length - 1; i >= 0; i--) if (Math.hypot(p.x - eyes[i].x, p.y - eyes[i].y) <= eyes[i].radius + reach) return i;
  return null;
}

export function withoutSelectedEye(mode: Extract<Mode, { kind: 'redEye' }>): Mode {
  return mode.selected === null ? mode : { ...mode, eyes: mode.eyes.filter((_, i) => i !== mode.selected), selected: null };
}

// --- Apply

export type Applied = { op: EditOp } | { reason: string };

export function applyMode(mode: Mode, picture: Size, maxPixels: number | null): Applied {
  const tooBig = (size: Size) => maxPixels !== null && size.width * size.height > maxPixels;
  switch (mode.kind) {
    case 'extend': {
      const m = mode.margins;
      if (m.left + m.top + m.right + m.bottom === 0) return { reason: tKey('Enter a margin to add') };
      if (tooBig(extendedSize(m, picture))) return { reason: tKey('The new canvas would exceed the size limit') };
      return { op: { op: 'extend', ...m } };
    }
    case 'straighten':
      if (mode.quad.length !== 4) return { reason: tKey('Waiting for the corners') };
      if (!convex(mode.quad)) return { reason: tKey('The corners must form a convex shape') };
      return { op: { op: 'perspective', quad: mode.quad.map((p) => ({ x: p.x, y: p.y })) } };
    case 'redEye':
      return mode.eyes.length === 0 ? { reason: tKey('Draw at least one circle') } : { op: { op: 'redEye', eyes: mode.eyes } };
    case 'rotateAngle': {
      const degrees = usedAngle(mode.entry);
      if (degrees === 0) return { reason: tKey('Set an angle first') };
      if (tooBig(rotatedSize(degrees, mode.fill, picture))) return { reason: tKey('The result would exceed the pixel limit') };
      return { op: { op: 'rotateAngle', degrees, fill: mode.fill } };
    }
    case 'adjust':
      return Object.values(mode.values).every((v) => v === 0) ? { reason: tKey('Move a slider first') } : { op: { op: 'adjust', ...mode.values } };
  }
}

export const MODE_TITLES: Readonly<Record<ModeKind, string>> = {
  extend: tKey('Extend canvas'), straighten: tKey('Straighten'), redEye: tKey('Fix red eyes'), rotateAngle: tKey('Rotate by angle'), adjust: tKey('Adjust colours'),
};

// The note a bar shows beside its controls, translated.
export function modeNote(mode: Mode, picture: Size): string {
  const size = (s: Size) => t('{width} × {height} px', { width: s.width, height: s.height });
  switch (mode.kind) {
    case 'extend': return size(extendedSize(mode.margins, picture));
    case 'straighten': return t('Drag the corners onto the document edges');
    case 'redEye':
      if (mode.eyes.length === 0) return t('Drag a circle over each red eye');
      return mode.eyes.length === 1 ? t('{n} circle', { n: 1 }) : t('{n} circles', { n: mode.eyes.length });
    case 'rotateAngle': return size(rotatedSize(mode.entry, mode.fill, picture));
    case 'adjust': return '';
  }
}
