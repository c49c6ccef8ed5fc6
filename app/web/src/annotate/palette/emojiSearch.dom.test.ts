import { beforeEach, describe, expect, it } from 'vitest';
import { EMOJI, EMOJI_CATEGORIES } from './emojiCatalogue';
import { recentEmoji, rememberEmoji, searchEmoji } from './emojiSearch';

describe('catalogue', () => {
  it('holds the 162 emoji in tab order, once each, with a name among the keywords', () => {
    expect(EMOJI).toHaveLength(162);
    expect(new Set(EMOJI.map((e) => e.id)).size).toBe(162);
    const counts = EMOJI_CATEGORIES.map(({ id }) => EMOJI.filter((e) => e.category === id).length);
    expect(counts).toEqual([44, 20, 40, 12, 34, 12]);
    for (const e of EMOJI) {
      expect(e.keywords).toContain(e.name);
      expect(e.char.codePointAt(0)!.toString(16)).toBe(e.id);
    }
  });
});

describe('search', () => {
  it('"heart" finds the hearts and the face with heart-eyes', () => {
    expect(searchEmoji('  HEART ').map((e) => e.id)).toEqual(
      ['1f60d', '2764', '1f9e1', '1f49b', '1f49a', '1f499', '1f49c', '1f5a4', '1f494']);
  });

  it.each([['❤️', ['2764']], ['❤', ['2764']], ['😀', ['1f600']], ['zzzz', []], ['   ', []]])('%j finds %j', (q, ids) => {
    expect(searchEmoji(q).map((e) => e.id)).toEqual(ids);
  });
});

describe('recent emoji', () => {
  beforeEach(() => window.localStorage.clear());

  it('keeps sixteen, most recent first, each once', () => {
    const ids = EMOJI.slice(0, 17).map((e) => e.id);
    ids.forEach(rememberEmoji);
    rememberEmoji(ids[5]);
    expect(recentEmoji().map((e) => e.id)).toEqual([ids[5], ...ids.slice(1).reverse().filter((id) => id !== ids[5])]);
  });

  it.each(['{', '"1f600"', '[1, "1f600", "zz", "1f600"]'])('reads the stored %s leniently', (stored) => {
    window.localStorage.setItem('tavrik.recentEmoji', stored);
    expect(recentEmoji().map((e) => e.id)).toEqual(stored.includes('[') ? ['1f600'] : []);
  });
});
