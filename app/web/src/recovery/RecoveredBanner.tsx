// The banner over the stage while restored pictures without a file wait to be shown.

import { t } from '../i18n';
import type { Recovery } from './recovery';
import './recovery.css';

export function RecoveredBanner({ recovery }: { recovery: Recovery }) {
  const n = recovery.waiting.length;
  if (n === 0) return null;
  return (
    <div className="lv-banner lv-recovered-banner" role="status">
      <span>{t(n === 1 ? '{n} more recovered image waiting.' : '{n} more recovered images waiting.', { n })}</span>
      <button onClick={() => void recovery.showNext()}>{t('Show next')}</button>
    </div>
  );
}
