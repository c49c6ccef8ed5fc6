// A context menu at the pointer: keyboard and pointer choose among its enabled items, and choosing
// closes the menu before the item runs.

import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { t } from '../i18n';
import { shortcutText } from './shortcutText';

export type MenuEntry =
  | { label: string; raw?: boolean; shortcut?: string; disabled?: string | null; run: () => void }
  | 'separator';

export interface MenuAt {
  x: number;
  y: number;
  entries: readonly MenuEntry[];
  // The menu's name for assistive technologies, when a button opened it.
  label?: string;
}

const MARGIN = 4;

// The menu's corner: at the pointer, moved so the whole menu stays 4 px inside the window.
export function placeMenu(x: number, y: number, width: number, height: number, windowWidth: number, windowHeight: number) {
  const fit = (at: number, size: number, room: number) => Math.max(MARGIN, Math.min(at, room - size - MARGIN));
  return { left: fit(x, width, windowWidth), top: fit(y, height, windowHeight) };
}

export function ContextMenu({ menu, onClose }: { menu: MenuAt; onClose: () => void }) {
  const box = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState({ left: menu.x, top: menu.y });
  const [active, setActive] = useState<number | null>(null);
  const enabled = menu.entries.flatMap((e, i) => (e !== 'separator' && !e.disabled ? [i] : []));

  useLayoutEffect(() => {
    const r = box.current!.getBoundingClientRect();
    setPlace(placeMenu(menu.x, menu.y, r.width, r.height, window.innerWidth, window.innerHeight));
    // A second menu shown in place of the first opens as the first did, with no item active.
    setActive(null);
    box.current!.focus();
  }, [menu]);

  useEffect(() => {
    // A press outside closes the menu and goes no further. WebKit reports a press that follows a right
    // click as a mouse press only, its pointer still counting the right button as held.
    const outside = (e: Event) => {
      if (box.current?.contains(e.target as Node)) return;
      e.preventDefault();
      e.stopPropagation();
      onClose();
    };
    window.addEventListener('pointerdown', outside, true);
    window.addEventListener('mousedown', outside, true);
    window.addEventListener('blur', onClose);
    return () => {
      window.removeEventListener('pointerdown', outside, true);
      window.removeEventListener('mousedown', outside, true);
      window.removeEventListener('blur', onClose);
    };
  }, [onClose]);

  const choose = (index: number | null) => {
    const entry = index === null ? undefined : menu.entries[index];
    if (!entry || entry === 'separator' || entry.disabled) return;
    onClose();
    entry.run();
  };

  const onKey = (e: KeyboardEvent) => {
    e.stopPropagation();
    if (e.key === 'Escape') {
      e.preventDefault();
      onClose();
    } else if ((e.key === 'ArrowDown' || e.key === 'ArrowUp') && enabled.length > 0) {
      e.preventDefault();
      const at = active === null ? -1 : enabled.indexOf(active);
      const next = e.key === 'ArrowDown' ? (at + 1) % enabled.length : at <= 0 ? enabled.length - 1 : at - 1;
      setActive(enabled[next]);
    } else if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      choose(active);
    }
  };

  return (
    <div ref={box} className="lv-menu" role="menu" aria-label={menu.label && t(menu.label)} tabIndex={-1} style={{ left: place.left, top: place.top }} onKeyDown={onKey}
      aria-activedescendant={active === null ? undefined : `lv-menu-item-${active}`}>
      {menu.entries.map((entry, i) => entry === 'separator' ? (
        <div key={i} role="separator" />
      ) : (
        <div key={i} id={`lv-menu-item-${i}`} role="menuitem" aria-disabled={!!entry.disabled}
          title={entry.disabled ? t(entry.disabled) : undefined} className={i === active ? 'lv-active' : undefined}
          onPointerEnter={() => !entry.disabled && setActive(i)} onClick={() => choose(i)}>
          <span>{entry.raw ? entry.label : t(entry.label)}</span>
          {entry.shortcut && <kbd>{shortcutText(entry.shortcut)}</kbd>}
        </div>
      ))}
    </div>
  );
}
