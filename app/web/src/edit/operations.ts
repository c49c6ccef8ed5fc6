// The edits the core performs on a picture, as the page sends them, with the words the window shows for
// each: the label while it runs and the title of its notice.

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
    case 'rotate': case 'rotateAngle': return { text: 'Rotating…' };
    case 'flip': return { text: 'Flipping…' };
    case 'extend': return { text: 'Extending canvas…' };
    case 'upscale': return { text: 'Upscaling {factor}×…', values: { factor: op.factor } };
    case 'perspective': return { text: 'Straightening…' };
    case 'redEye': return { text: 'Fixing red eyes…' };
    case 'removeBackground': return { text: 'Removing background…' };
    case 'resize': return { text: 'Resizing…' };
    case 'adjust': return { text: 'Adjusting colours…' };
    case 'clear': return { text: 'Clearing…' };
  }
}

export function noticeTitle(op: EditOp): Words {
  switch (op.op) {
    case 'rotate': return { text: 'Image rotated' };
    case 'flip': return { text: 'Image flipped' };
    case 'extend': return { text: 'Canvas extended' };
    case 'upscale': return { text: 'Upscaled {factor}×', values: { factor: op.factor } };
    case 'perspective': return { text: 'Image straightened' };
    case 'redEye': return { text: 'Red eyes fixed' };
    case 'removeBackground': return { text: 'Background removed' };
    case 'rotateAngle': return { text: 'Rotated {degrees}°', values: { degrees: signedDegrees(op.degrees) } };
    case 'resize': return { text: 'Resized to {width}×{height}', values: { width: op.width, height: op.height } };
    case 'adjust': return { text: 'Colours adjusted' };
    case 'clear': return { text: 'Pixels cleared' };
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
  { id: 'brighten', label: 'Brighten', values: { exposure: 20, brightness: 10 } },
  { id: 'darken', label: 'Darken', values: { exposure: -20, brightness: -10 } },
  { id: 'contrast', label: 'Increase contrast', values: { contrast: 30 } },
  { id: 'bw', label: 'Black & white', values: { saturation: -100 } },
  { id: 'saturate', label: 'Saturate', values: { saturation: 40 } },
  { id: 'warmer', label: 'Warmer', values: { temperature: 30 } },
  { id: 'cooler', label: 'Cooler', values: { temperature: -30 } },
];
