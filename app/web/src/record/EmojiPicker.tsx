// The live emoji picker: search, or the category tabs with the recent emoji and the chosen category.

import { useState } from 'react';
import { t } from '../i18n';
import { EMOJI, EMOJI_CATEGORIES, emojiById, type EmojiCategory, type EmojiEntry } from '../annotate/palette/emojiCatalogue';
import { recentEmoji, rememberEmoji, searchEmoji } from '../annotate/palette/emojiSearch';

const TAB_EMOJI: Readonly<Record<EmojiCategory, string>> = {
  smileys: '1f600', gestures: '1f44d', symbols: '2764', arrows: '27a1', objects: '1f4cc', nature: '2600',
};

function EmojiGrid({ list, onPick }: { list: readonly EmojiEntry[]; onPick: (id: string) => void }) {
  return (
    <div className="lv-rec-emoji-grid">
      {list.map((e) => (
        <button key={e.id} type="button" title={t(e.name)} aria-label={t(e.name)} onClick={() => onPick(e.id)}>{e.char}</button>
      ))}
    </div>
  );
}

export function EmojiPicker({ current, onPick }: { current: string; onPick: (id: string) => void }) {
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState<EmojiCategory>(emojiById(current)?.category ?? 'smileys');
  const pick = (id: string) => {
    rememberEmoji(id);
    onPick(id);
  };
  const recent = recentEmoji();
  return (
    <div className="lv-rec-emoji">
      <input type="search" autoFocus aria-label={t('Search emoji')} placeholder={t('Search emoji')} value={query}
        onChange={(e) => setQuery(e.target.value)} />
      {query.trim() ? (
        <EmojiGrid list={searchEmoji(query)} onPick={pick} />
      ) : (
        <>
          <div role="tablist" className="lv-rec-emoji-tabs">
            {EMOJI_CATEGORIES.map((c) => (
              <button key={c.id} type="button" role="tab" aria-selected={c.id === category} title={t(c.label)} aria-label={t(c.label)}
                onClick={() => setCategory(c.id)}>{emojiById(TAB_EMOJI[c.id])?.char}</button>
            ))}
          </div>
          {recent.length > 0 && (
            <section>
              <h3>{t('Recent')}</h3>
              <EmojiGrid list={recent} onPick={pick} />
            </section>
          )}
          <section>
            <h3>{t(EMOJI_CATEGORIES.find((c) => c.id === category)!.label)}</h3>
            <EmojiGrid list={EMOJI.filter((e) => e.category === category)} onPick={pick} />
          </section>
        </>
      )}
    </div>
  );
}
