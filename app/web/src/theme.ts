// The colour theme: the user's choice ("lv.theme"), resolved against the system's colour scheme and
// applied as `data-theme` on the root element, which switches every design token of the style sheets.

import { readSetting, writeSetting } from './storage';

export type ThemeChoice = 'light' | 'dark' | 'system';
export type Theme = 'light' | 'dark';

const THEME_KEY = 'lv.theme';
const DARK_QUERY = '(prefers-color-scheme: dark)';
const FALLBACK_CANVAS: readonly [number, number, number] = [0.576, 0.576, 0.588];

export function parseThemeChoice(stored: string | null): ThemeChoice {
  return stored === 'light' || stored === 'dark' || stored === 'system' ? stored : 'system';
}

export function resolveTheme(choice: ThemeChoice, systemPrefersDark: boolean): Theme {
  return choice === 'dark' || (choice === 'system' && systemPrefersDark) ? 'dark' : 'light';
}

// The choice in force for this page: read once at start, then whatever was last set, even when
// storing it failed.
let choice: ThemeChoice = 'system';
const subscribers = new Set<(theme: Theme) => void>();

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(DARK_QUERY).matches;
}

function applyTheme(): void {
  const theme = resolveTheme(choice, systemPrefersDark());
  document.documentElement.dataset.theme = theme;
  window.dispatchEvent(new CustomEvent('lv-theme', { detail: theme }));
  for (const subscriber of Array.from(subscribers)) subscriber(theme);
}

// Runs once while the entry module is evaluated, before any view exists, so that no window paints in
// the wrong theme. Later changes of the system's scheme apply only while the choice is "system".
export function startTheme(): void {
  choice = parseThemeChoice(readSetting(THEME_KEY));
  applyTheme();
  if (typeof window.matchMedia === 'function') {
    window.matchMedia(DARK_QUERY).addEventListener('change', () => {
      if (choice === 'system') applyTheme();
    });
  }
}

export function storedTheme(): ThemeChoice {
  return choice;
}

export function setTheme(next: ThemeChoice): void {
  choice = next;
  writeSetting(THEME_KEY, next);
  applyTheme();
}

// Calls `subscriber` with the resolved theme after every application; returns the unsubscribe call.
export function subscribeTheme(subscriber: (theme: Theme) => void): () => void {
  subscribers.add(subscriber);
  return () => {
    subscribers.delete(subscriber);
  };
}

// The `--canvas` token as red, green and blue fractions of 1, for drawing surfaces that clear
// themselves outside the style sheets.
export function canvasColour(): [number, number, number] {
  const value = getComputedStyle(document.documentElement).getPropertyValue('--canvas').trim();
  const hex = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(value);
  if (!hex) return [...FALLBACK_CANVAS];
  return [hex[1], hex[2], hex[3]].map((pair) => parseInt(pair, 16) / 255) as [number, number, number];
}
