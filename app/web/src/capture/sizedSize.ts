// The size a sized capture asks another application's window to take: the sides typed into the sheet,
// its presets and orientation, and the last choice kept in the page's storage.

import { readSetting, writeSetting } from '../storage';

export const MAX_SIDE = 16384;
export const SIZED_KEY = 'lv.sizedCapture';

export interface SizedChoice {
  width: number;
  height: number;
  restore: boolean;
}

export type Orientation = 'landscape' | 'portrait';

export const DEFAULT_SIZED: SizedChoice = { width: 1280, height: 800, restore: true };

// Landscape as written; shown turned to the current orientation.
export const PRESETS: readonly (readonly [number, number])[] = [
  [1280, 720], [1280, 800], [1440, 900], [1920, 1080], [2560, 1600], [2880, 1800],
];

const isSide = (value: unknown): value is number => Number.isInteger(value) && (value as number) >= 1 && (value as number) <= MAX_SIDE;

// A typed side: digits only (no sign, point or spaces), 1 to 16384.
export function sideOf(text: string): number | null {
  if (!/^[0-9]+$/.test(text)) return null;
  const value = Number(text);
  return isSide(value) ? value : null;
}

// Each stored part is kept on its own; a part that does not hold up falls back to its default.
export function readSizedChoice(): SizedChoice {
  let stored: Record<string, unknown> = {};
  try {
    const parsed: unknown = JSON.parse(readSetting(SIZED_KEY) ?? 'null');
    if (typeof parsed === 'object' && parsed !== null) stored = parsed as Record<string, unknown>;
  } catch {
    // Unreadable: the defaults.
  }
  return {
    width: isSide(stored.width) ? stored.width : DEFAULT_SIZED.width,
    height: isSide(stored.height) ? stored.height : DEFAULT_SIZED.height,
    restore: typeof stored.restore === 'boolean' ? stored.restore : DEFAULT_SIZED.restore,
  };
}

export const storeSizedChoice = (choice: SizedChoice): void => writeSetting(SIZED_KEY, JSON.stringify(choice));

// A square keeps the orientation chosen before.
export function orientationOf(width: number, height: number, chosen: Orientation): Orientation {
  if (width > height) return 'landscape';
  if (width < height) return 'portrait';
  return chosen;
}

export function turned([long, short]: readonly [number, number], orientation: Orientation): [number, number] {
  return orientation === 'landscape' ? [long, short] : [short, long];
}
