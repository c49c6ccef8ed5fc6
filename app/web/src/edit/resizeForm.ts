// The resize dialog's fields and their rules: a side typed in pixels or percent, the other side
// following while the aspect is locked, the presets, and the first reason the size cannot be sent.

import { t } from '../i18n';
import type { Size } from './resultSize';
import { megapixelLimit } from './imageCommands';

export type Side = 'width' | 'height';

// As typed: the fields hold text so that a half-typed number is not thrown away.
export interface ResizeForm {
  width: string;
  height: string;
  widthPercent: string;
  heightPercent: string;
  locked: boolean;
}

export const MAX_SIDE = 65536;

const other = (side: Side): Side => (side === 'width' ? 'height' : 'width');
const percentOf = (value: number, side: number) => String(Math.round((value / side) * 10000) / 100);
const percentKey = (side: Side) => (side === 'width' ? 'widthPercent' : 'heightPercent');

export function resizeForm(picture: Size): ResizeForm {
  return { width: String(picture.width), height: String(picture.height), widthPercent: '100', heightPercent: '100', locked: true };
}

export function typePixels(form: ResizeForm, side: Side, text: string, picture: Size): ResizeForm {
  const next = { ...form, [side]: text };
  const value = Number(text);
  if (text.trim() === '' || !Number.isFinite(value)) return next;
  next[percentKey(side)] = percentOf(value, picture[side]);
  if (form.locked) {
    const o = other(side);
    const follows = Math.max(1, Math.round((picture[o] * value) / picture[side]));
    next[o] = String(follows);
    next[percentKey(o)] = percentOf(follows, picture[o]);
  }
  return next;
}

export function typePercent(form: ResizeForm, side: Side, text: string, picture: Size): ResizeForm {
  const percent = Number(text);
  if (text.trim() === '' || !Number.isFinite(percent)) return { ...form, [percentKey(side)]: text };
  const pixels = String(Math.round((picture[side] * percent) / 100));
  return { ...typePixels(form, side, pixels, picture), [percentKey(side)]: text };
}

export function presetSize(form: ResizeForm, percent: number, picture: Size): ResizeForm {
  const side = (s: number) => String(Math.max(1, Math.round((s * percent) / 100)));
  return { ...form, width: side(picture.width), height: side(picture.height), widthPercent: String(percent), heightPercent: String(percent) };
}

export const megapixels = (width: number, height: number) => `${((width * height) / 1_000_000).toFixed(2)} MP`;

export type ResizeCheck = { size: Size } | { error: string | null };

// The size to send, or the first reason not to; an unchanged size disables Resize without a message.
export function checkResize(form: ResizeForm, picture: Size, maxPixels: number | null): ResizeCheck {
  const width = Number(form.width);
  const height = Number(form.height);
  if (form.width.trim() === '' || form.height.trim() === '' || !Number.isFinite(width) || !Number.isFinite(height)) {
    return { error: t('Enter a width and a height') };
  }
  if (!Number.isInteger(width) || !Number.isInteger(height)) return { error: t('Use whole pixels') };
  if (width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE) return { error: t('Each side must be between 1 and {max} px', { max: MAX_SIDE }) };
  if (maxPixels !== null && width * height > maxPixels) {
    const mp = ((width * height) / 1_000_000).toFixed(1);
    return { error: t('The result ({mp} MP) exceeds the {limit} MP limit', { mp, limit: megapixelLimit(maxPixels) }) };
  }
  if (width === picture.width && height === picture.height) return { error: null };
  return { size: { width, height } };
}
