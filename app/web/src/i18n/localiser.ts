// Translation of interface texts. The English text is its own key; a dictionary maps it to the
// translation, and a text the dictionary lacks is shown in English. Each page has one language state.

import { isLanguageCode, resolveSystemLanguage, type LanguageChoice, type LanguageCode } from './languages';

export type Dictionary = Readonly<Record<string, string>>;
export type TranslateValues = Readonly<Record<string, unknown>>;

export interface LocaliserHost {
  // Loads the dictionary module of a language other than English.
  loadDictionary(code: LanguageCode): Promise<Dictionary>;
  readChoice(): string | null;
  writeChoice(choice: LanguageChoice): void;
  // The system's preferred languages, most preferred first.
  preferredLanguages(): readonly string[];
  // Marks the page with the active language and tells the page it changed.
  announce(code: LanguageCode): void;
}

const NO_DICTIONARY: Dictionary = Object.freeze({});

// Fills "{name}" placeholders, one value after another in the caller's order, every occurrence.
// Placeholders without a value stay as they are.
export function fillPlaceholders(text: string, values?: TranslateValues): string {
  if (!values) return text;
  let result = text;
  for (const [name, value] of Object.entries(values)) result = result.split(`{${name}}`).join(String(value));
  return result;
}

export class Localiser {
  private active: LanguageCode = 'en';
  private dictionary: Dictionary = NO_DICTIONARY;
  private readonly loaded = new Map<LanguageCode, Dictionary>();
  // What this page chose, in force even when storing it failed.
  private chosen: LanguageChoice | undefined;

  constructor(private readonly host: LocaliserHost) {}

  translate(text: string, values?: TranslateValues): string {
    const translated = Object.hasOwn(this.dictionary, text) ? this.dictionary[text] : text;
    return fillPlaceholders(translated, values);
  }

  // The stored choice: "system" when nothing valid is stored or storage cannot be read.
  storedChoice(): LanguageChoice {
    if (this.chosen) return this.chosen;
    const stored = this.host.readChoice();
    return isLanguageCode(stored) ? stored : 'system';
  }

  resolve(choice: LanguageChoice): LanguageCode {
    return choice === 'system' ? resolveSystemLanguage(this.host.preferredLanguages()) : choice;
  }

  // Loads a dictionary once per page; English needs none. Rejects when the module fails to load, and
  // a later call tries again.
  async loadDictionary(code: LanguageCode = this.resolve(this.storedChoice())): Promise<void> {
    if (code === 'en' || this.loaded.has(code)) return;
    this.loaded.set(code, await this.host.loadDictionary(code));
  }

  // Makes the resolved stored choice the active language, with an empty dictionary when it is not
  // loaded (the interface then shows English).
  activate(): void {
    this.active = this.resolve(this.storedChoice());
    this.dictionary = this.loaded.get(this.active) ?? NO_DICTIONARY;
    this.host.announce(this.active);
  }

  async choose(choice: LanguageChoice): Promise<void> {
    this.chosen = choice;
    this.host.writeChoice(choice);
    await this.loadDictionary(this.resolve(choice)).catch(() => undefined);
    this.activate();
  }

  activeLanguage(): LanguageCode {
    return this.active;
  }
}
