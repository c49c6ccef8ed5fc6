// The window's last failure over the stage until dismissed: the sentence that tells the user what
// happened, with the code and the core's message behind a disclosure for whoever must look closer.

import type { ReportedError } from '../backend/errors';
import { t } from '../i18n';

export function ErrorBanner({ error, onDismiss }: { error: ReportedError; onDismiss: () => void }) {
  const technical = `${error.code}: ${t(error.message)}`;
  return (
    <div className="lv-banner" role="alert">
      {error.sentence ? (
        <div className="lv-banner-text">
          <span>{error.sentence.map((piece) => t(piece.text, piece.values)).join(' ')}</span>
          <details>
            <summary>{t('Details')}</summary>
            <code>{technical}</code>
          </details>
        </div>
      ) : (
        <span className="lv-banner-text">{technical}</span>
      )}
      <button aria-label={t('Dismiss error')} onClick={onDismiss}>{t('Dismiss')}</button>
    </div>
  );
}
