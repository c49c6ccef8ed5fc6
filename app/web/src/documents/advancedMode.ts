// The window's view switches: advanced mode (the full export sheet, every format, the advanced tools and
// panels) and, in advanced mode, the shortcut and label hints. Each is one store for the whole page that
// tells its subscribers of a change, so every view and every plain module reads the same value.

import { readSetting, writeSetting } from '../storage';

export interface Switch {
  get(): boolean;
  set(on: boolean): void;
  subscribe(changed: () => void): () => void;
}

// A flag stored as text under `key`: `read` turns the stored text into the flag (null when nothing is
// stored), `write` turns the flag back. Once this page sets it, the value set stays in force, even when
// storing it failed.
function storedSwitch(key: string, read: (stored: string | null) => boolean, write: (on: boolean) => string): Switch {
  let value: boolean | undefined;
  const subscribers = new Set<() => void>();
  return {
    get: () => value ?? read(readSetting(key)),
    set(on) {
      value = on;
      writeSetting(key, write(on));
      markDocument();
      for (const changed of Array.from(subscribers)) changed();
    },
    subscribe(changed) {
      subscribers.add(changed);
      return () => {
        subscribers.delete(changed);
      };
    },
  };
}

// A JSON boolean; anything else, or nothing, gives the default.
function jsonFlag(fallback: boolean): (stored: string | null) => boolean {
  return (stored) => {
    try {
      const parsed: unknown = JSON.parse(stored ?? 'null');
      return typeof parsed === 'boolean' ? parsed : fallback;
    } catch {
      return fallback;
    }
  };
}

export const advancedMode = storedSwitch('lv.advancedBar', (stored) => stored === '1', (on) => (on ? '1' : '0'));
export const showShortcuts = storedSwitch('tavrik.emptyShowShortcuts', jsonFlag(true), (on) => JSON.stringify(on));
export const showLabels = storedSwitch('tavrik.showLabels', jsonFlag(true), (on) => JSON.stringify(on));

export const isAdvancedMode = (): boolean => advancedMode.get();

// Shortcut hints (on buttons, in tooltips and beside the picture) show only in advanced mode.
export const shortcutHintsShown = (): boolean => advancedMode.get() && showShortcuts.get();

// The marks the style sheets and tooltips read: shortcut hints only in advanced mode.
export function markDocument(root: HTMLElement = document.documentElement): void {
  root.dataset.keys = shortcutHintsShown() ? 'on' : 'off';
  root.dataset.labels = showLabels.get() ? 'on' : 'off';
}
