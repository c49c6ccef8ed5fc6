// The grid's sort button and its menu: the key, a separator, the direction.

import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { t } from '../i18n';
import { SORT_LABELS, type Sort, type SortKey } from './gridPrefs';
import { tKey } from '../i18n/tKey';

interface Item {
  label: string;
  checked: boolean;
  choose: () => Sort;
}

export function SortMenu({ sort, onSort }: { sort: Sort; onSort: (sort: Sort) => void }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const keys = Object.keys(SORT_LABELS) as SortKey[];
  const items: Item[] = [
    ...keys.map((key) => ({ label: SORT_LABELS[key], checked: sort.key === key, choose: () => ({ ...sort, key }) })),
    { label: tKey('Ascending'), checked: !sort.descending, choose: () => ({ ...sort, descending: false }) },
    { label: tKey('Descending'), checked: sort.descending, choose: () => ({ ...sort, descending: true }) },
  ];

  useEffect(() => {
    if (!open) return;
    menu.current?.querySelector<HTMLElement>('[aria-checked="true"]')?.focus();
    const outside = (e: PointerEvent) => {
      if (!menu.current?.contains(e.target as Node) && !button.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', outside, true);
    return () => document.removeEventListener('pointerdown', outside, true);
  }, [open]);

  const close = () => {
    setOpen(false);
    button.current?.focus();
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      // Only the menu closes, not the grid around it.
      e.stopPropagation();
      e.preventDefault();
      close();
      return;
    }
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    e.preventDefault();
    const all = Array.from(menu.current?.querySelectorAll<HTMLElement>('[role="menuitemradio"]') ?? []);
    const at = all.indexOf(document.activeElement as HTMLElement);
    all[(at + (e.key === 'ArrowDown' ? 1 : all.length - 1)) % all.length]?.focus();
  };
  const item = (entry: Item) => (
    <button key={entry.label} role="menuitemradio" aria-checked={entry.checked}
      onClick={() => {
        close();
        onSort(entry.choose());
      }}>
      <span className="lv-sort-check" aria-hidden="true">{entry.checked ? '✓' : ''}</span>
      {t(entry.label)}
    </button>
  );
  return (
    <div className="lv-sort">
      <button ref={button} aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}
        aria-label={`${t('Sort: {by}', { by: t(SORT_LABELS[sort.key]) })} ${t(sort.descending ? 'descending' : 'ascending')}`}>
        {t('Sort: {by}', { by: t(SORT_LABELS[sort.key]) })} <span aria-hidden="true">{sort.descending ? '↓' : '↑'}</span>
      </button>
      {open && (
        <div className="lv-sort-menu" role="menu" aria-label={t('Sort by')} ref={menu} onKeyDown={onKey}>
          {items.slice(0, keys.length).map(item)}
          <div role="separator" />
          {items.slice(keys.length).map(item)}
        </div>
      )}
    </div>
  );
}
