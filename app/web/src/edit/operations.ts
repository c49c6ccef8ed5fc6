// The edits the core performs on a picture, as the page sends them, with the words the window shows for
// each: the label while it runs and the title of its notice.

import { tKey } from '../i18n/tKey';

// Plain records (not interfaces), so that an op is JSON as the command client takes it.
export type Corner = { x: number; y: number };

export type Eye = { x: number; y: number; radius: number };

export type Adjustment = { exposure: number; temperature: number; brightness: number; contrast: number; saturation: number };

export type Fill = 'crop' | 'expand';

export type EditOp =
  | { op: 'rotate'; quarterTurns: 1 | 2 | 3 }
  | { op: 'flip'; axis: 'horizontal' | 'vertical' }
  | { op: 'rotateAngle'; degrees: number; fill: Fill }
  | { op: 'perspective'; quad: Corner[] }
  | { op: 'extend'; left: number; top: number; right: number; bottom: number }
  | { op: 'upscale'; factor: 2 | 4 }
  | { op: 'removeBackground'; method: 'auto' }
  | { op: 'redEye'; eyes: Eye[] }
  | { op: 'resize'; width: number; height: number }
  | ({ op: 'adjust' } & Adjustment)
  | { op: 'clear' };

export const NO_ADJUSTMENT: Adjustment = { exposure: 0, temperature: 0, brightness: 0, contrast: 0, saturation: 0 };

// English texts with their placeholders; translated where shown.
export interface Words {
  text: string;
  values?: Record<string, string | number>;
}

// "+" before a positive angle, at most one decimal.
export const signedDegrees = (degrees: number) => `${degrees > 0 ? '+' : ''}${Math.round(degrees * 10) / 10}`;

export function runningLabel(op: EditOp): Words {
  switch (op.op) {
    case 'rotate': case 'rotateAngle': return { text: tKey('Rotating…') };
    case 'flip': return { text: tKey('Flipping…') };
    case 'extend': return { text: tKey('Extending canvas…') };
    case 'upscale': return { text: tKey('Upscaling {factor}×…'), values: { factor: op.factor } };
    case 'perspective': return { text: tKey('Straightening…') };
    case 'redEye': return { text: tKey('Fixing red eyes…') };
    case 'removeBackground': return { text: tKey('Removing background…') };
    case 'resize': return { text: tKey('Resizing…') };
    case 'adjust': return { text: tKey('Adjusting colours…') };
    case 'clear': return { text: tKey('Clearing…') };
  }
}

export function noticeTitle(op: EditOp): Words {
  switch (op.op) {
    case 'rotate': return { text: tKey('Image rotated') };
    case 'flip': return { text: tKey('Image flipped') };
    case 'extend': return { text: tKey('Canvas extended') };
    case 'upscale': return { text: tKey('Upscaled {factor}×'), values: { factor: op.factor } };
    case 'perspective': return { text: tKey('Image straightened') };
    case 'redEye': return { text: tKey('Red eyes fixed') };
    case 'removeBackground': return { text: tKey('Background removed') };
    case 'rotateAngle': return { text: tKey('Rotated {degrees}°'), values: { degrees: signedDegrees(op.degrees) } };
    case 'resize': return { text: tKey('Resized to {width}×{height}'), values: { width: op.width, height: op.height } };
    case 'adjust': return { text: tKey('Colours adjusted') };
    case 'clear': return { text: tKey('Pixels cleared') };
  }
}

// Upscale and background removal always tell what they did; the others only when the core has notes.
export const alwaysNoticed = (op: EditOp) => op.op === 'upscale' || op.op === 'removeBackground';

export interface AdjustPreset {
  id: string;
  label: string;
  values: Partial<Adjustment>;
}

export const ADJUST_PRESETS: readonly AdjustPreset[] = [
  { id: 'brighten', label: tKey('Brighten'), values: { exposure: 20, brightness: 10 } },
  { id: 'darken', label: tKey('Darken'), values: { exposure: -20, brightness: -10 } },
  { id: 'contrast', label: tKey('Increase contrast'), values: { contrast: 30 } },
  { id: 'bw', label: tKey('Black & white'), values: { saturation: -100 } },
  { id: 'saturate', label: tKey('Saturate'), values: { saturation: 40 } },
  { id: 'warmer', label: tKey('Warmer'), values: { temperature: 30 } },
  { id: 'cooler', label: tKey('Cooler'), values: { temperature: -30 } },
];
