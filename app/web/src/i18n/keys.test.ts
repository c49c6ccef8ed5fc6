// The committed key list is the extractor's answer: a text added to a view or the menu bar without
// running `node scripts/extract-keys.mjs` fails here, and so does a key no view uses any more.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { extractKeys, KEYS_FILE, keysFileText, menuLabels } from '../../scripts/extract-keys.mjs';

describe('the key list', () => {
  it('is the one the extractor finds, written as it writes it', () => {
    const { keys, problems } = extractKeys();
    expect(problems).toEqual([]);
    expect(readFileSync(KEYS_FILE, 'utf8')).toBe(keysFileText(keys));
  }, 30_000);

  it('reads the labels of the menu tables, not their ids, the product title or the key chords', () => {
    const source = `
      menu(tr, "Lorvane", {
        {"app.about", "About Lorvane"},
        {"app.settings", "Settings…", "CmdOrCtrl+,"},
        desktop(SystemItem::quit, "Quit Lorvane"),
        {"say", "Say \\"hi\\""},
      });
      Submenu out{{}, tr("File"), {}};
      const std::string_view shown = asks ? "Record screen…" : "Record screen";`;
    expect(menuLabels(source).sort()).toEqual(['About Lorvane', 'File', 'Quit Lorvane', 'Record screen', 'Record screen…', 'Say "hi"', 'Settings…']);
  });
});
