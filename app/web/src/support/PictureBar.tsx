// While the screenshot is marked up with the editor's tools: the way back to the sheet, with or
// without the picture.

import { t } from '../i18n';
import type { SupportLayer } from './supportLayer';

export function PictureBar({ layer, picture }: { layer: SupportLayer; picture: boolean }) {
  return (
    <div className="lv-picture-bar" role="toolbar" aria-label={t('Send feedback')}>
      <span>{picture ? t('Mark what is wrong with the tools, then attach the picture.') : t('The screenshot was closed.')}</span>
      <button onClick={() => layer.backToFeedback()}>{t('Back to feedback')}</button>
      <button className="lv-primary" disabled={!picture || layer.attaching} onClick={() => void layer.attachPicture()}>
        {t('Attach to feedback')}
      </button>
    </div>
  );
}
