// The page's language state with the real dictionaries: a dictionary that loads, one whose module fails
// (English shown, the page still marked with the chosen language), and a stored code that is no language.
import { afterEach, expect, it, vi } from 'vitest';
import { testMock } from '../mock/testing';
import { localiser, relabelMenu, t } from './index';

// The French module is broken on purpose; the others load as they are.
vi.mock('./locales/fr.ts', () => {
  throw new Error('broken dictionary module');
});

afterEach(async () => {
  vi.restoreAllMocks();
  window.localStorage.clear();
  await localiser.choose('system');
});

it('translates the page and the native menu once German is chosen, and marks the page with its code', async () => {
  const announced: string[] = [];
  window.addEventListener('lv-lang', (e) => announced.push((e as CustomEvent<string>).detail));
  await localiser.choose('de');
  expect(document.documentElement.lang).toBe('de');
  expect(announced.at(-1)).toBe('de');
  expect(t('Screen {n}', { n: 2 })).toBe('Bildschirm 2');
  expect(window.localStorage.getItem('lv.lang')).toBe('de');

  const { backend } = testMock();
  const sent = vi.spyOn(backend, 'setMenuLabels');
  await relabelMenu(backend);
  expect(sent).toHaveBeenCalledWith({ File: 'Datei', Edit: 'Bearbeiten', View: 'Darstellung', Window: 'Fenster', Help: 'Hilfe' });
});

it('shows English when a dictionary fails to load, with the page still marked with the chosen language', async () => {
  await localiser.choose('de');
  await localiser.choose('fr');
  expect(localiser.activeLanguage()).toBe('fr');
  expect(document.documentElement.lang).toBe('fr');
  expect(t('Screen {n}', { n: 2 })).toBe('Screen 2');
  expect(t('Open…')).toBe('Open…');
});

it.each([['xx'], ['EN'], ['de-DE'], ['']])('a stored %j is no language and follows the system', async (stored) => {
  window.localStorage.setItem('lv.lang', stored);
  vi.spyOn(navigator, 'languages', 'get').mockReturnValue(['es-MX', 'en-US']);
  await localiser.loadDictionary();
  localiser.activate();
  expect(localiser.storedChoice()).toBe('system');
  expect(localiser.activeLanguage()).toBe('es');
  expect(document.documentElement.lang).toBe('es');
  expect(t('Untitled')).toBe('Sin título');
});
