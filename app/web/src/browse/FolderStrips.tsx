// The bar under the stage: the grid button, then the strips. A PDF opened from the folder stacks its
// page strip over the folder's strip.

import type { ReactNode } from 'react';
import { LayoutGrid } from 'lucide-react';
import { t } from '../i18n';
import { shortcutText } from '../commands/shortcutText';

export function FolderStrips({ pageStrip, folderStrip, showKeys, onGrid }: {
  pageStrip: ReactNode;
  folderStrip: ReactNode;
  showKeys: boolean;
  onGrid: () => void;
}) {
  const tip = showKeys ? `${t('Grid view')} (${shortcutText('⌘J')})` : t('Grid view');
  return (
    <div className="lv-strips">
      <button className="lv-strips-grid" aria-label={t('Show grid view')} title={tip} onClick={onGrid}><LayoutGrid /></button>
      <div className="lv-strips-stack">
        {pageStrip}
        {folderStrip}
      </div>
    </div>
  );
}
