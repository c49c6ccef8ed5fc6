// The find bar over a PDF page: the query, how many matches, and the steps between them.

import { useEffect, useRef, useSyncExternalStore } from 'react';
import { t } from '../i18n';
import type { PdfFind } from './pdfFind';

export function FindBar({ find }: { find: PdfFind }) {
  useSyncExternalStore((listener) => find.subscribe(listener), () => `${find.open}:${find.busy}:${find.cursor}:${find.matches.length}:${find.query}:${find.token}`);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (!find.open) return;
    field.current?.focus();
    field.current?.select();
  }, [find.open, find.token]);
  if (!find.open) return null;
  const count = find.matches.length;
  const status = find.query.trim() === '' ? '' : find.busy && count === 0 ? t('Searching…')
    : count === 0 ? t('No results') : t('{n} of {total}', { n: find.cursor + 1, total: count });
  return (
    <div role="search" aria-label={t('Find in PDF')} className="lv-pdf-find">
      <input ref={field} placeholder={t('Find')} aria-label={t('Find')} value={find.query}
        onChange={(e) => find.setQuery(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            find.step(e.shiftKey ? -1 : 1);
          } else if (e.key === 'Escape') {
            e.stopPropagation();
            find.close();
          }
        }} />
      <span className={count === 0 && status !== '' && !find.busy ? 'lv-pdf-find-none' : undefined}>{status}</span>
      <button aria-label={t('Previous match')} title={t('Previous match')} disabled={count === 0} onClick={() => find.step(-1)}>‹</button>
      <button aria-label={t('Next match')} title={t('Next match')} disabled={count === 0} onClick={() => find.step(1)}>›</button>
      <button aria-label={t('Close find')} title={`${t('Close')} (Esc)`} onClick={() => find.close()}>×</button>
    </div>
  );
}
