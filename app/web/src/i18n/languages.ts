// The interface languages, in the order the language setting lists them. Names are written in the
// language itself and never translated. No language changes the layout direction.

export const LANGUAGES = [
  { code: 'en', name: 'English' },
  { code: 'zh', name: '中文（简体）' },
  { code: 'es', name: 'Español' },
  { code: 'hi', name: 'हिन्दी' },
  { code: 'ar', name: 'العربية' },
  { code: 'pt', name: 'Português' },
  { code: 'bn', name: 'বাংলা' },
  { code: 'ru', name: 'Русский' },
  { code: 'ja', name: '日本語' },
  { code: 'de', name: 'Deutsch' },
  { code: 'fr', name: 'Français' },
  { code: 'ko', name: '한국어' },
  { code: 'it', name: 'Italiano' },
  { code: 'tr', name: 'Türkçe' },
  { code: 'vi', name: 'Tiếng Việt' },
  { code: 'id', name: 'Bahasa Indonesia' },
  { code: 'pl', name: 'Polski' },
  { code: 'nl', name: 'Nederlands' },
  { code: 'th', name: 'ไทย' },
  { code: 'uk', name: 'Українська' },
] as const;

export type LanguageCode = (typeof LANGUAGES)[number]['code'];
export type LanguageChoice = LanguageCode | 'system';

export function isLanguageCode(value: unknown): value is LanguageCode {
  return LANGUAGES.some((language) => language.code === value);
}

// The first of the system's preferred languages that the interface offers, else English:
// "pt-BR" gives "pt", "zh-Hant-TW" gives "zh", "sv" alone gives "en".
export function resolveSystemLanguage(preferred: readonly string[]): LanguageCode {
  for (const tag of preferred) {
    const primary = tag.split(/[-_]/, 1)[0].toLowerCase();
    if (isLanguageCode(primary)) return primary;
  }
  return 'en';
}
