// The sticker emoji: the 162 emoji that the core can also draw by itself (one built-in drawing per id),
// in tab order, with their English names and keywords for search.

import { EMOJI_NAMES } from './emojiNames';
import { tKey } from '../../i18n/tKey';

export type EmojiCategory = 'smileys' | 'gestures' | 'symbols' | 'arrows' | 'objects' | 'nature';

export interface EmojiEntry {
  id: string;
  char: string;
  name: string;
  keywords: readonly string[];
  category: EmojiCategory;
}

export const EMOJI_CATEGORIES: readonly { id: EmojiCategory; label: string }[] = [
  { id: 'smileys', label: tKey('Smileys') },
  { id: 'gestures', label: tKey('Gestures') },
  { id: 'symbols', label: tKey('Symbols') },
  { id: 'arrows', label: tKey('Arrows') },
  { id: 'objects', label: tKey('Objects') },
  { id: 'nature', label: tKey('Nature') },
];

const IDS: Readonly<Record<EmojiCategory, string>> = {
  smileys: `1f600 1f603 1f604 1f601 1f606 1f605 1f923 1f602 1f642 1f609 1f60a 1f60d 1f929 1f618 1f60e 1f914
    1f928 1f610 1f644 1f60f 1f62c 1f62e 1f632 1f633 1f97a 1f622 1f62d 1f631 1f624 1f621 1f92f 1f973 1f634 1f922
    1f92e 1f921 1f4a9 1f47b 1f480 1f916 1f440 1fae3 1fae0 1f648`,
  gestures: `1f44d 1f44e 1f44c 270c 1f91e 1f919 1f44f 1f64c 1f64f 1f4aa 1f44b 270b 1f449 1f448 1f446 1f447 261d
    1faf5 1f91d 270d`,
  symbols: `2764 1f9e1 1f49b 1f49a 1f499 1f49c 1f5a4 1f494 1f4af 2705 2611 2714 274c 274e 2b55 1f6ab 26d4 26a0
    2757 2753 203c 2049 2795 2796 2b50 1f31f 2728 1f4a5 1f525 1f4a1 1f514 1f195 1f197 1f192 1f534 1f7e0 1f7e1
    1f7e2 1f535 1f7e3`,
  arrows: '2b06 2b07 2b05 27a1 2197 2198 2199 2196 1f504 1f501 21a9 1f51d',
  objects: `1f4cc 1f4cd 1f50d 1f512 1f513 1f511 1f41b 1f41e 1f680 1f389 1f3af 1f3c6 1f947 1f4dd 270f 1f4ce 1f4c5
    23f0 23f3 1f4ac 1f4ad 1f4e3 1f4f7 1f4bb 1f4f1 1f5b1 2699 1f6e0 1f9ea 1f4e6 1f4b0 1f381 1f3c1 1f6a7`,
  nature: '2600 1f308 26a1 2744 1f331 1f340 1f431 1f436 1f984 2615 1f355 1f37a',
};

// Code points below the emoji planes default to the text style in many fonts: the variation selector
// asks for the colour picture.
const EMOJI_STYLE = '\ufe0f';

function entry(id: string, category: EmojiCategory): EmojiEntry {
  const point = parseInt(id, 16);
  const [name, keywords] = EMOJI_NAMES[id];
  return { id, char: String.fromCodePoint(point) + (point < 0x1f000 ? EMOJI_STYLE : ''), name, keywords, category };
}

export const EMOJI: readonly EmojiEntry[] = EMOJI_CATEGORIES.flatMap(({ id: category }) =>
  IDS[category].trim().split(/\s+/).map((id) => entry(id, category)));

const BY_ID = new Map(EMOJI.map((e) => [e.id, e]));

export const emojiById = (id: string): EmojiEntry | undefined => BY_ID.get(id);
