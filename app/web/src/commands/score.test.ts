import { describe, expect, it } from 'vitest';
import { buildRegistry } from './registry';
import { PICTURE_SHOWN } from './registryFixture';
import { commandScore, matchScore, rankCommands } from './score';

describe('match score', () => {
  it.each([
    ['sav', 'Save', 24],
    ['sav', 'Save As / Export…', 24],
    ['  SAV ', 'save', 24],
    ['png', 'png', 24],
    ['', 'Save', 0],
    // Spaces in the query are skipped; the "a" right after "s" is a run, not a word start.
    ['s a', 'Save As', (1 + 3) + (1 + 4)],
    // Letters are taken at their first place, so "e" is the one of "Save" and "x" is five letters on.
    ['ex', 'Save As / Export…', (1 - 0.75) + (1 - 1.5) + 5],
    ['zz', 'Zoom', null],
    ['sv', 'Save', (1 + 3) + (1 - 0.25)],
  ])('%j against %j scores %j', (q, text, score) => {
    expect(matchScore(q, text)).toBe(score);
  });

  it('caps the gap penalty at six letters', () => {
    expect(matchScore('z', 'abcdefghijz')).toBe(1 - 1.5 + 5);
  });
});

describe('palette ranking', () => {
  const registry = (picture: boolean) => buildRegistry({ ...PICTURE_SHOWN, picture }, () => undefined);
  const scored = (picture: boolean, q: string) =>
    rankCommands(registry(picture), q).map((c) => [c.id, commandScore(c, q)]);

  it('"sav" puts Save first and Save As second, both 24', () => {
    expect(scored(true, 'sav').slice(0, 2)).toEqual([['file.save', 24], ['file.saveAs', 24]]);
  });

  it('"sav" scores 23.5 for both when they are disabled', () => {
    const rows = scored(false, 'sav');
    expect(rows.slice(0, 2)).toEqual([['file.save', 23.5], ['file.saveAs', 23.5]]);
    expect(registry(false).find((c) => c.id === 'file.save')!.disabled).toBe('Open an image first');
  });

  it('"png" finds Save As through its keyword: 24 − 3', () => {
    expect(scored(true, 'png')[0]).toEqual(['file.saveAs', 21]);
    expect(matchScore('png', 'Save As / Export…')).toBeNull();
  });

  it('"zz" finds nothing and a blank query lists everything in order', () => {
    expect(scored(true, 'zz')).toEqual([]);
    expect(rankCommands(registry(true), '   ').map((c) => c.id)).toEqual(registry(true).map((c) => c.id));
  });
});
