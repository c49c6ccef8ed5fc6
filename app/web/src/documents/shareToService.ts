// Handing the shown picture to a sharing service of the system, or making it the desktop picture
// ("@desktop", the Share menu's "Set Desktop Picture"): both take the prepared drag file.

import { t } from '../i18n';
import type { DocumentWindow } from './documentWindow';
import { prepareDragFile } from './dragFile';
import type { ExportOptions } from './exportSheet';

export const DESKTOP_PICTURE = '@desktop';

export async function shareToService(w: DocumentWindow, service: string, options?: ExportOptions): Promise<void> {
  if (!w.controller.workspace.current) {
    w.controller.notifications.notify('share', t('Open an image first'));
    return;
  }
  const file = await prepareDragFile(w, options);
  if (!file) return;
  try {
    if (service === DESKTOP_PICTURE) await w.backend.setDesktopPicture(file.path);
    else await w.backend.shareFile(service, file.path);
  } catch (caught) {
    w.controller.reportError(caught);
  }
}
