import { describe, expect, it, vi } from 'vitest';
import { relabelMenu } from './index';
import { resolveSystemLanguage } from './languages';
import { fillPlaceholders, Localiser, type Dictionary, type LocaliserHost } from './localiser';

function host(overrides: Partial<LocaliserHost> = {}) {
  const announced: string[] = [];
  const dictionaries: Record<string, Dictionary> = { de: { 'Screen {n}': 'Bildschirm {n}' }, fr: { Open: 'Ouvrir' } };
  const value: LocaliserHost = {
    loadDictionary: vi.fn(async (code) => {
      if (!dictionaries[code]) throw new Error(`no dictionary for ${code}`);
      return dictionaries[code];
    }),
    readChoice: () => null,
    writeChoice: () => undefined,
    preferredLanguages: () => ['en-GB'],
    announce: (code) => announced.push(code),
    ...overrides,
  };
  return { value, announced };
}

describe('placeholders', () => {
  it.each([
    ['Screen {n}', { n: 2 }, 'Screen 2'],
    ['{n} of {total}', { n: 1, total: 3 }, '1 of 3'],
    ['{n} and {n}', { n: 'x' }, 'x and x'],
    ['Lorvane', { n: 2 }, 'Lorvane'],
    ['Page {page}', {}, 'Page {page}'],
    ['Page {page}', undefined, 'Page {page}'],
    ['{a}{b}', { a: '{b}', b: 'B' }, 'BB'],
    ['{name}: {v}', { name: '$&', v: null }, '$&: null'],
  ])('%s with %j', (text, values, expected) => {
    expect(fillPlaceholders(text, values)).toBe(expected);
  });
});

describe('language of the system', () => {
  it.each([
    [['pt-BR'], 'pt'],
    [['zh-Hant-TW'], 'zh'],
    [['en-GB'], 'en'],
    [['sv'], 'en'],
    [['sv-SE', 'de_AT', 'fr'], 'de'],
    [['FR-ca'], 'fr'],
    [[], 'en'],
  ])('%j gives %s', (preferred, code) => {
    expect(resolveSystemLanguage(preferred)).toBe(code);
  });
});

describe('Localiser', () => {
  it('translates in the active language and falls back to English', async () => {
    const h = host({ readChoice: () => 'de' });
    const l = new Localiser(h.value);
    expect(l.translate('Screen {n}', { n: 2 })).toBe('Screen 2');
    await l.loadDictionary();
    l.activate();
    expect(h.announced).toEqual(['de']);
    expect(l.translate('Screen {n}', { n: 2 })).toBe('Bildschirm 2');
    expect(l.translate('Lorvane')).toBe('Lorvane');
    expect(l.translate('constructor')).toBe('constructor');
  });

  it('treats a stored value that is no language as "system"', async () => {
    const h = host({ readChoice: () => 'xx', preferredLanguages: () => ['fr-FR'] });
    const l = new Localiser(h.value);
    expect(l.storedChoice()).toBe('system');
    await l.loadDictionary();
    l.activate();
    expect(l.activeLanguage()).toBe('fr');
    expect(l.translate('Open')).toBe('Ouvrir');
  });

  it('loads English never and every other dictionary once', async () => {
    const h = host();
    const l = new Localiser(h.value);
    await l.loadDictionary('en');
    await l.loadDictionary('de');
    await l.loadDictionary('de');
    expect(h.value.loadDictionary).toHaveBeenCalledTimes(1);
  });

  it('activates a language whose dictionary failed to load, showing English', async () => {
    const h = host();
    const l = new Localiser(h.value);
    await l.choose('ja');
    expect(h.announced).toEqual(['ja']);
    expect(l.translate('Open')).toBe('Open');
    await l.choose('ja');
    expect(h.value.loadDictionary).toHaveBeenCalledTimes(2);
  });

  it('keeps a choice that could not be stored, and "Match system" with an unknown system gives English', async () => {
    const h = host({ readChoice: () => null, writeChoice: () => undefined, preferredLanguages: () => ['sv'] });
    const l = new Localiser(h.value);
    await l.choose('de');
    expect(l.activeLanguage()).toBe('de');
    expect(l.translate('Screen {n}', { n: 1 })).toBe('Bildschirm 1');
    await l.choose('system');
    expect(l.activeLanguage()).toBe('en');
    expect(l.translate('Screen {n}', { n: 1 })).toBe('Screen 1');
  });
});

describe('relabelMenu', () => {
  it('sends each English label with its translation', async () => {
    const setMenuLabels = vi.fn(async () => undefined);
    await relabelMenu({ menuStrings: async () => ['File', 'Quit Lorvane'], setMenuLabels }, (text) => `«${text}»`);
    expect(setMenuLabels).toHaveBeenCalledWith({ File: '«File»', 'Quit Lorvane': '«Quit Lorvane»' });
  });

  it('sends nothing for an empty menu and ignores failures', async () => {
    const setMenuLabels = vi.fn(async () => undefined);
    await relabelMenu({ menuStrings: async () => [], setMenuLabels });
    expect(setMenuLabels).not.toHaveBeenCalled();
    await expect(
      relabelMenu({ menuStrings: async () => Promise.reject({ code: 'io', message: 'x' }), setMenuLabels }),
    ).resolves.toBeUndefined();
  });
});
