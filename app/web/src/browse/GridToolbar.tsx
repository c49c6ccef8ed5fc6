// The grid's toolbar: back to the picture, the folder and its count, the sort, the thumbnail size.
// Kept apart from the cells, so that scrolling draws the cells alone.

import { memo } from 'react';
import { ArrowLeft } from 'lucide-react';
import { t, useLanguage } from '../i18n';
import { folderTitle } from './cellFacts';
import { THUMB_MAX, THUMB_MIN, THUMB_STEP, type Sort } from './gridPrefs';
import { SortMenu } from './SortMenu';

export interface GridToolbarProps {
  folder: string;
  count: number;
  sort: Sort;
  thumb: number;
  showKeys: boolean;
  onClose: () => void;
  onSort: (sort: Sort) => void;
  onThumb: (size: number) => void;
}

export const GridToolbar = memo(function GridToolbar({ folder, count, sort, thumb, showKeys, onClose, onSort, onThumb }: GridToolbarProps) {
  const locale = useLanguage();
  const back = t('Back to image');
  return (
    <header className="lv-grid-toolbar">
      <button aria-label={back} title={showKeys ? `${back} (Esc)` : back} onClick={onClose}>
        <ArrowLeft />{back}
      </button>
      <h2 title={folder}><bdi>{folderTitle(folder)}</bdi></h2>
      <span className="lv-grid-count">
        {t(count === 1 ? '{count} item' : '{count} items', { count: new Intl.NumberFormat(locale).format(count) })}
      </span>
      <SortMenu sort={sort} onSort={onSort} />
      <input type="range" aria-label={t('Thumbnail size')} min={THUMB_MIN} max={THUMB_MAX} step={THUMB_STEP} value={thumb}
        onChange={(e) => onThumb(Number(e.currentTarget.value))} />
    </header>
  );
});
