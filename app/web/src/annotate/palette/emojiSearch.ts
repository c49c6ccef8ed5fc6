// Finding sticker emoji by name, keyword or the character itself, and the user's recent emoji.

import { readSetting, writeSetting } from '../../storage';
import { EMOJI, emojiById, type EmojiEntry } from './emojiCatalogue';

// A query matches an entry whose name or any keyword contains it, or whose character is the query
// (typed or pasted with or without the emoji variation selector).
export function searchEmoji(query: string): EmojiEntry[] {
  const q = query.trim().toLowerCase();
  if (q === '') return [];
  const bare = q.replace(/\ufe0f/g, '');
  return EMOJI.filter((e) => e.name.includes(q) || e.keywords.some((k) => k.includes(q)) ||
    e.char === q || e.char.replace(/\ufe0f/g, '') === bare);
}

const RECENT_KEY = 'tavrik.recentEmoji';
const MAX_RECENT = 16;

// Ids the catalogue does not know (an older version's, a hand edit) are dropped.
export function recentEmoji(): EmojiEntry[] {
  let stored: unknown;
  try {
    stored = JSON.parse(readSetting(RECENT_KEY) ?? '[]');
  } catch {
    return [];
  }
  if (!Array.isArray(stored)) return [];
  const known = stored.flatMap((id) => (typeof id === 'string' ? emojiById(id) ?? [] : []));
  return known.filter((e, i) => known.indexOf(e) === i).slice(0, MAX_RECENT);
}

export function rememberEmoji(id: string): void {
  if (!emojiById(id)) return;
  const ids = [id, ...recentEmoji().map((e) => e.id).filter((other) => other !== id)].slice(0, MAX_RECENT);
  writeSetting(RECENT_KEY, JSON.stringify(ids));
}
