// What choosing a send target does (the export sheet's tiles): copy the picture, copy it for a social
// site and open the site's post page, or hand a prepared file to a sharing service. Cloud folders are
// written by the export flow itself.

import { t } from '../i18n';
import { copyFlattenedPicture } from '../main/copyFlattened';
import type { DocumentWindow } from './documentWindow';
import type { SendTarget, SheetAnswer } from './exportSheet';
import { exportOptions } from './formats';
import { shareToService } from './shareToService';
import { socialSiteOf } from './socialSites';

const SERVICE_PREFIX = 'system:';

export async function sendToTarget(w: DocumentWindow, target: SendTarget, answer?: SheetAnswer | null): Promise<void> {
  const { controller, annotator, backend } = w;
  if (target.group === 'copy') {
    await copyFlattenedPicture(controller, annotator, backend);
  } else if (target.group === 'social') {
    const site = socialSiteOf(target.id);
    // The site opens only with the picture on the clipboard, ready to paste.
    const details = site ? await copyFlattenedPicture(controller, annotator, backend, { silent: true }) : null;
    if (!site || details === null) return;
    try {
      await backend.openUrl(site.composeUrl);
    } catch (caught) {
      controller.reportError(caught);
      return;
    }
    controller.notifications.notify('share', t('Picture copied: paste it into your {site} post', { site: site.name }),
      details.length ? details.join('\n') : undefined);
  } else if (target.group === 'system' && target.id.startsWith(SERVICE_PREFIX)) {
    // A picture format chosen in the sheet is what the service gets; an extra choice leaves the drag default.
    const options = answer && !answer.extra ? exportOptions(answer) : undefined;
    await shareToService(w, target.id.slice(SERVICE_PREFIX.length), options);
  }
}
