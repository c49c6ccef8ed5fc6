// The page's language state and the calls every view uses: `t` to translate, `useLanguage` to
// re-render when the language changes, and the native menu's relabelling.

import { useEffect, useSyncExternalStore } from 'react';
import { readSetting, writeSetting } from '../storage';
import type { LanguageCode } from './languages';
import { Localiser, type Dictionary, type TranslateValues } from './localiser';

export { LANGUAGES, type LanguageChoice, type LanguageCode } from './languages';

const LANGUAGE_KEY = 'lv.lang';
const LANGUAGE_EVENT = 'lv-lang';

// One module per dictionary, each loaded only when its language is used.
const dictionaryModules = import.meta.glob<{ default: Dictionary }>('./locales/*.ts');

export const localiser = new Localiser({
  async loadDictionary(code) {
    const load = dictionaryModules[`./locales/${code}.ts`];
    if (!load) throw new Error(`no dictionary for ${code}`);
    return (await load()).default;
  },
  readChoice: () => readSetting(LANGUAGE_KEY),
  writeChoice: (choice) => writeSetting(LANGUAGE_KEY, choice),
  preferredLanguages: () => (navigator.languages?.length ? navigator.languages : [navigator.language]),
  announce(code) {
    document.documentElement.lang = code;
    window.dispatchEvent(new CustomEvent(LANGUAGE_EVENT, { detail: code }));
  },
});

export function t(text: string, values?: TranslateValues): string {
  return localiser.translate(text, values);
}

function subscribeLanguage(changed: () => void): () => void {
  window.addEventListener(LANGUAGE_EVENT, changed);
  return () => window.removeEventListener(LANGUAGE_EVENT, changed);
}

// The active language code; the calling component re-renders when it changes.
export function useLanguage(): LanguageCode {
  return useSyncExternalStore(subscribeLanguage, () => localiser.activeLanguage());
}

export interface MenuLabels {
  menuStrings(): Promise<string[]>;
  setMenuLabels(labels: Record<string, string>): Promise<void>;
}

// Sends the native menu bar its labels in the active language. A failure leaves the menu as it was.
export async function relabelMenu(backend: MenuLabels, translate: (text: string) => string = t): Promise<void> {
  try {
    const english = await backend.menuStrings();
    if (english.length === 0) return;
    await backend.setMenuLabels(Object.fromEntries(english.map((label) => [label, translate(label)])));
  } catch {
    // The menu keeps its labels.
  }
}

// The native menu bar speaks the language of the page that last sent it labels: this one, once its
// editor is up and again after every change of language.
export function useMenuLabels(backend: MenuLabels): void {
  const language = useLanguage();
  useEffect(() => void relabelMenu(backend), [backend, language]);
}
