// The status bar's page field of a PDF page: type a page number and press Enter or leave the field.

import { useState } from 'react';
import { t } from '../i18n';

export const PAGE_INPUT_ID = 'lv-pdf-page';

// The page a typed text asks for, 1-based within 1..count, or null when it asks for nothing new.
export function typedPage(text: string, current: number, count: number): number | null {
  if (text === '') return null;
  const asked = Math.round(Number(text));
  if (!Number.isFinite(asked)) return null;
  const page = Math.min(count, Math.max(1, asked));
  return page === current ? null : page;
}

export function PageInput({ page, count, onGo }: { page: number; count: number; onGo: (page: number) => void }) {
  const [typed, setTyped] = useState<string | null>(null);
  const take = () => {
    const asked = typed === null ? null : typedPage(typed, page, count);
    setTyped(null);
    if (asked !== null) onGo(asked);
  };
  return (
    <span className="lv-pdf-page">
      <label htmlFor={PAGE_INPUT_ID} title={t('Go to page')}>{t('Page')}</label>
      <input id={PAGE_INPUT_ID} inputMode="numeric" aria-label={t('Page number')} size={Math.max(2, String(count).length)}
        value={typed ?? String(page)}
        onFocus={(e) => e.currentTarget.select()}
        // A press that focuses the field would put the caret where it landed, undoing the selection.
        onMouseDown={(e) => {
          if (document.activeElement === e.currentTarget) return;
          e.preventDefault();
          e.currentTarget.focus();
        }}
        onChange={(e) => setTyped(e.target.value.replace(/\D/g, ''))}
        onBlur={take}
        onKeyDown={(e) => {
          if (e.key === 'Enter') take();
          else if (e.key === 'Escape') {
            e.stopPropagation();
            setTyped(null);
          }
        }} />
      <span>{t('of {count}', { count })}</span>
    </span>
  );
}
