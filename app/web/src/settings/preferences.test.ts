import { describe, expect, it, vi } from 'vitest';
import type { Json } from '../backend/records';
import { shortcutRows, type SheetCapabilities } from './captureRows';
import { DEFAULT_SHEET_PREFERENCES, loadSheet, type SettingsCalls } from './preferences';
import { NO_SHORTCUTS } from './shortcutRecorder';

function calls(prefs: Record<string, Json | Error>, options: { updates?: boolean | Error; shortcuts?: Json | Error } = {}) {
  const answer = <T>(value: T | Error) => (value instanceof Error ? Promise.reject(value) : Promise.resolve(value));
  return {
    prefGet: vi.fn((key: string) => answer(prefs[key] ?? null)),
    prefSet: vi.fn(async () => undefined),
    captureShortcuts: vi.fn(() => answer(options.shortcuts ?? { shortcuts: {}, errors: [] })),
    setCaptureShortcuts: vi.fn(),
    updateSupported: vi.fn(() => answer(options.updates ?? false)),
  } satisfies SettingsCalls;
}

describe('opening the sheet', () => {
  it.each<[string, Record<string, Json | Error>, Partial<typeof DEFAULT_SHEET_PREFERENCES['exports']>, boolean]>([
    ['nothing stored gives the defaults', {}, {}, true],
    ['valid values are kept', { 'export.format': 'webp', 'export.quality': 40, 'export.webpLossless': true, 'export.pngCompress': true,
      'capture.hideWindow': false }, { format: 'webp', quality: 40, lossless: true, compress: true }, false],
    ['quality is rounded and clamped', { 'export.quality': 0.4 }, { quality: 1 }, true],
    ['quality above 100 is 100', { 'export.quality': 250.7 }, { quality: 100 }, true],
    ['quality as text is not a number', { 'export.quality': '40' }, {}, true],
    ['a format outside the five is dropped', { 'export.format': 'ora' }, {}, true],
    ['flags that are not booleans are dropped', { 'export.webpLossless': 'yes', 'export.pngCompress': 1, 'capture.hideWindow': 0 }, {}, true],
    ['failed reads leave the defaults', { 'export.format': new Error('db'), 'capture.hideWindow': new Error('db') }, {}, true],
  ])('%s', async (_, prefs, exports, hideWindow) => {
    const { preferences } = await loadSheet(calls(prefs));
    expect(preferences).toEqual({ hideWindow, exports: { ...DEFAULT_SHEET_PREFERENCES.exports, ...exports }, autoUpdate: null });
  });

  it.each<[string, boolean | Error, Json | Error, boolean | null]>([
    ['updates unsupported hide the section', false, false, null],
    ['a failed support check hides it', new Error('no'), true, null],
    ['supported and nothing stored is on', true, null, true],
    ['only false turns it off', true, false, false],
    ['any other stored value is on', true, 'off', true],
    ['a failed read is on', true, new Error('db'), true],
  ])('%s', async (_, updates, stored, autoUpdate) => {
    const backend = calls({ 'updates.auto': stored }, { updates });
    const { preferences } = await loadSheet(backend);
    expect(preferences.autoUpdate).toBe(autoUpdate);
    expect(backend.prefGet.mock.calls.some(([key]) => key === 'updates.auto')).toBe(updates === true);
  });

  it('reads the shortcuts, or none when the core fails', async () => {
    const set = await loadSheet(calls({}, { shortcuts: { shortcuts: { screen: 'F5' }, errors: [] } }));
    expect(set.shortcuts).toEqual({ shortcuts: { ...NO_SHORTCUTS, screen: 'F5' }, errors: [] });
    expect((await loadSheet(calls({}, { shortcuts: new Error('down') }))).shortcuts).toBeNull();
  });
});

describe('the shortcut rows', () => {
  const caps = (over: Partial<SheetCapabilities>): SheetCapabilities => ({ platform: 'linux', modes: [], videoModes: [], notes: [], ...over });

  it.each<[string, SheetCapabilities | null, string[]]>([
    ['unknown capabilities show none', null, []],
    ['every mode', caps({ modes: ['screen', 'window', 'region'], videoModes: ['window', 'screen', 'region'] }),
      ['region', 'window', 'screen', 'recordRegion', 'recordWindow', 'recordScreen']],
    ['no recording modes still record a region and a screen', caps({ modes: ['screen'] }), ['screen', 'recordRegion', 'recordScreen']],
    ['an unknown system records nothing', caps({ platform: 'other', modes: ['region'] }), ['region']],
    ['recording without capture', caps({ videoModes: ['screen'] }), ['recordScreen']],
  ])('%s', (_, capabilities, rows) => {
    expect(shortcutRows(capabilities)).toEqual(rows);
  });
});
