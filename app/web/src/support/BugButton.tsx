// The title bar's bug button: it starts a bug report, or shows and hides the one being written.

import { Bug } from 'lucide-react';
import { t } from '../i18n';

export function BugButton({ reporting, onClick }: { reporting: boolean; onClick: () => void }) {
  const label = reporting ? t('Bug report in progress') : t('Report a bug');
  return (
    <button className="lv-bug-button" aria-label={label} title={label} aria-pressed={reporting} onClick={onClick}>
      <Bug aria-hidden="true" />
    </button>
  );
}
