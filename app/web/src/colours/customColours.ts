// The user's custom colours: at most eight, most recent first, each once, kept as "#rrggbb" under
// "tavrik.customColours". The colour picker and the eyedropper add to them.

import { readSetting, writeSetting } from '../storage';

const KEY = 'tavrik.customColours';
const MAX_COLOURS = 8;
const HEX = /^#[0-9a-f]{6}$/;

// A stored value that is not a list of such colours reads as none.
export function customColours(): string[] {
  try {
    const value: unknown = JSON.parse(readSetting(KEY) ?? '[]');
    return Array.isArray(value) && value.every((c) => typeof c === 'string' && HEX.test(c)) ? value.slice(0, MAX_COLOURS) : [];
  } catch {
    return [];
  }
}

export function rememberCustomColour(colour: string): void {
  const hex = colour.toLowerCase();
  if (!HEX.test(hex)) return;
  writeSetting(KEY, JSON.stringify([hex, ...customColours().filter((c) => c !== hex)].slice(0, MAX_COLOURS)));
}
