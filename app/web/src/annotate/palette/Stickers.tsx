// The stickers panel: the emoji catalogue with search, recent emoji and category tabs, the stamps and
// the step numbers. A click arms an item for the stamp tool; a drag places it where it is dropped.

import { useEffect, useEffectEvent, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent } from 'react';
import { t } from '../../i18n';
import { STAMPS, type StampEntry } from '../editor/style';
import { StampPicture } from '../layer/StampFace';
import { EMOJI, EMOJI_CATEGORIES, type EmojiCategory, type EmojiEntry } from './emojiCatalogue';
import { emojiDrawing } from './emojiDrawings';
import { recentEmoji, rememberEmoji, searchEmoji } from './emojiSearch';
import './palette.css';
import type { StampItem, ToolHost } from './toolHost';

// A press that moves further than this is a drag.
const CLICK_SLOP = 5;

interface Drag {
  item: StampItem;
  label: string;
  startX: number;
  startY: number;
  x: number;
  y: number;
  moved: boolean;
}

export function Stickers({ host, emojiPicture, hints, ghostSize }: {
  host: ToolHost;
  emojiPicture: (glyph: string) => Promise<string | null>;
  hints: boolean;
  // The on-screen size of an emoji placed at size "m".
  ghostSize: number;
}) {
  const [query, setQuery] = useState('');
  const [category, setCategory] = useState<EmojiCategory>('smileys');
  const [recent, setRecent] = useState(recentEmoji);
  const [native, setNative] = useState(false);
  const [drag, setDrag] = useState<Drag | null>(null);
  const dragRef = useRef<Drag | null>(null);
  dragRef.current = drag;
  const off = !host.picture;

  useEffect(() => {
    let live = true;
    void emojiPicture(EMOJI[0].id).then((picture) => live && setNative(picture !== null), () => undefined);
    return () => {
      live = false;
    };
  }, [emojiPicture]);

  const used = (item: StampItem) => {
    if (item.type !== 'emoji') return;
    rememberEmoji(item.glyph);
    setRecent(recentEmoji());
  };
  const arm = (item: StampItem) => {
    host.armStamp(item);
    used(item);
  };

  // A drag ends with the host and the recent list as they are when the button comes up.
  const drop = useEffectEvent((d: Drag, e: PointerEvent) => {
    const moved = d.moved || Math.hypot(e.clientX - d.startX, e.clientY - d.startY) > CLICK_SLOP;
    if (!moved) {
      arm(d.item);
      return;
    }
    const point = host.pictureAt(e.clientX, e.clientY);
    if (!point) return;
    host.place(d.item, point, 'm');
    used(d.item);
  });
  const dragging = drag !== null;

  useEffect(() => {
    if (!dragging) return;
    const move = (e: PointerEvent) => {
      const d = dragRef.current!;
      const moved = d.moved || Math.hypot(e.clientX - d.startX, e.clientY - d.startY) > CLICK_SLOP;
      setDrag({ ...d, x: e.clientX, y: e.clientY, moved });
    };
    const up = (e: PointerEvent) => {
      const d = dragRef.current!;
      setDrag(null);
      drop(d, e);
    };
    const escape = (e: globalThis.KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      setDrag(null);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('keydown', escape, true);
    return () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('keydown', escape, true);
    };
    // Listeners follow the drag's start and end; its position is read through the reference.
  }, [dragging]);

  const itemProps = (item: StampItem, label: string) => ({
    disabled: off,
    onPointerDown: (e: ReactPointerEvent) => {
      if (e.button !== 0) return;
      e.preventDefault();
      setDrag({ item, label, startX: e.clientX, startY: e.clientY, x: e.clientX, y: e.clientY, moved: false });
    },
    // Enter and Space click without a pointer.
    onClick: (e: { detail: number }) => e.detail === 0 && arm(item),
  });

  const emojiButton = (e: EmojiEntry) => (
    <button key={e.id} type="button" className="lv-emoji" aria-label={e.name} title={e.name} {...itemProps({ type: 'emoji', glyph: e.id }, e.char)}>
      {native ? e.char : <img src={emojiDrawing(e.id)} alt="" draggable={false} />}
    </button>
  );
  const stampButton = (s: StampEntry) => (
    <button key={s.key} type="button" className="lv-stamp-choice" title={t('{name} stamp (double-click it on the image to change its text)', { name: t(s.label) })}
      {...itemProps({ type: 'stamp', stamp: s.key }, t(s.label))}>
      <StampPicture className="lv-stamp-disc" symbol={s.symbol} colour={s.color} />
      <span>{t(s.label)}</span>
    </button>
  );

  const q = query.trim().toLowerCase();
  const found = q === '' ? [] : searchEmoji(q);
  const onSearchKey = (e: KeyboardEvent) => {
    if (e.key !== 'Escape' || query === '') return;
    e.preventDefault();
    e.stopPropagation();
    setQuery('');
  };
  const stepsTitle = t('Step numbers: click the image to place 1, 2, 3…') + (hints ? t(' (Esc stops)') : '');

  return (
    <div className="lv-stickers" aria-label={t('Stickers')} role="region">
      <input type="search" placeholder={t('Search emoji')} aria-label={t('Search emoji')} value={query}
        onChange={(e) => setQuery(e.target.value)} onKeyDown={onSearchKey} />
      {q !== '' ? (
        found.length > 0 ? <div className="lv-emoji-grid">{found.map(emojiButton)}</div>
          : <p className="lv-muted">{t('No emoji match “{query}”.', { query: q })}</p>
      ) : (
        <>
          {recent.length > 0 && (
            <section aria-label={t('Recent')}>
              <h3>{t('Recent')}</h3>
              <div className="lv-emoji-grid">{recent.map(emojiButton)}</div>
            </section>
          )}
          <div role="tablist" aria-label={t('Categories')}>
            {EMOJI_CATEGORIES.map((c) => (
              <button key={c.id} type="button" role="tab" aria-selected={c.id === category} onClick={() => setCategory(c.id)}>{t(c.label)}</button>
            ))}
          </div>
          <div className="lv-emoji-grid" role="tabpanel">{EMOJI.filter((e) => e.category === category).map(emojiButton)}</div>
        </>
      )}
      <section aria-label={t('Stamps')}>
        <h3>{t('Stamps')}</h3>
        <div className="lv-stamp-grid">
          {STAMPS.map(stampButton)}
          <button type="button" className="lv-stamp-choice" title={stepsTitle} disabled={off} onClick={() => host.setTool('marker')}>
            <span className="lv-stamp-disc">1</span>
            <span>{t('Step numbers')}</span>
          </button>
        </div>
      </section>
      {drag?.moved && (
        <div className="lv-sticker-ghost" aria-hidden="true" data-emoji={drag.item.type === 'emoji' || undefined}
          style={{ left: drag.x, top: drag.y, fontSize: drag.item.type === 'emoji' ? ghostSize : undefined }}>
          {drag.label}
        </div>
      )}
    </div>
  );
}
