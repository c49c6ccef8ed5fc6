// What a wheel event asks of the view. On Linux a touchpad pinch reaches the page as a wheel event with
// Control held, so a held Control or Command always zooms; otherwise the user's wheel mode decides,
// "auto" telling a mouse wheel (zoom) from a touchpad's two-finger scroll (pan).

import { readSetting, writeSetting } from '../storage';

export type WheelMode = 'auto' | 'zoom' | 'pan';

const WHEEL_MODE_KEY = 'tavrik.wheelMode';
const WHEEL_MODES: readonly WheelMode[] = ['auto', 'zoom', 'pan'];

// The user's choice, stored as JSON; anything unreadable counts as "auto".
export function readWheelMode(): WheelMode {
  try {
    const stored: unknown = JSON.parse(readSetting(WHEEL_MODE_KEY) ?? 'null');
    return WHEEL_MODES.includes(stored as WheelMode) ? (stored as WheelMode) : 'auto';
  } catch {
    return 'auto';
  }
}

export function storeWheelMode(mode: WheelMode): void {
  writeSetting(WHEEL_MODE_KEY, JSON.stringify(mode));
}

export interface WheelInput {
  deltaX: number;
  deltaY: number;
  // 0 pixels, 1 lines, 2 pages (WheelEvent.deltaMode).
  deltaMode: number;
  ctrlKey: boolean;
  metaKey: boolean;
  // The legacy `wheelDeltaY`, absent where the engine has none.
  wheelDeltaY?: number;
}

export type WheelAction =
  | { kind: 'pinch'; factor: number }
  | { kind: 'zoom'; factor: number }
  | { kind: 'pan'; dx: number; dy: number };

const DOM_DELTA_PIXEL = 0;
const DOM_DELTA_LINE = 1;
const LINE_PIXELS = 16;
const PINCH_DELTA_LIMIT = 60;
const PINCH_RATE = 0.01;
const WHEEL_STEP_LIMIT = 3;
const WHEEL_STEP_FACTOR = 1.2;

export function isMouseWheel(e: WheelInput): boolean {
  if (e.deltaMode !== DOM_DELTA_PIXEL) return true;
  if (e.wheelDeltaY !== undefined && e.wheelDeltaY !== 0 && e.wheelDeltaY % 120 === 0) return true;
  return e.deltaX === 0 && Number.isInteger(e.deltaY) && Math.abs(e.deltaY) >= 50;
}

const clamp = (value: number, limit: number) => Math.min(Math.max(value, -limit), limit);
const lineScale = (e: WheelInput) => (e.deltaMode === DOM_DELTA_LINE ? LINE_PIXELS : 1);

export function classifyWheel(e: WheelInput, mode: WheelMode): WheelAction {
  if (e.ctrlKey || e.metaKey) {
    const d = clamp(e.deltaY * lineScale(e), PINCH_DELTA_LIMIT);
    return { kind: 'pinch', factor: Math.exp(-d * PINCH_RATE) };
  }
  const zoom = mode === 'zoom' || (mode === 'auto' && isMouseWheel(e));
  if (!zoom) return { kind: 'pan', dx: e.deltaX * lineScale(e), dy: e.deltaY * lineScale(e) };
  const raw = e.deltaMode === DOM_DELTA_PIXEL ? e.deltaY / 100 : e.deltaMode === DOM_DELTA_LINE ? e.deltaY / 3 : e.deltaY;
  return { kind: 'zoom', factor: WHEEL_STEP_FACTOR ** -clamp(raw, WHEEL_STEP_LIMIT) };
}
