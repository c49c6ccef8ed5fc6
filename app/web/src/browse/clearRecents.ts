// Clearing the recent files. Unsaved sessions listed beside them go too, so the user agrees first.

import type { Backend } from '../backend/client';
import type { WindowController } from '../main/windowController';
import { tKey } from '../i18n/tKey';

export interface ClearRecentsSeam {
  // Empties the core's list; false when it could not, which it has said.
  clear: () => Promise<boolean>;
  calls: Pick<Backend, 'recoveryDiscard'>;
  // The sessions the start screen lists.
  sessionIds: readonly string[];
  // Forgets the last-opened record, so that no resume row is left.
  forgetLastOpened: () => void;
}

export async function clearRecents(controller: WindowController, seam: ClearRecentsSeam): Promise<void> {
  const { calls, sessionIds } = seam;
  if (sessionIds.length > 0) {
    const answer = await controller.dialogs.ask({
      title: tKey('Clear recent files?'),
      message: tKey('This also discards the unsaved changes listed on the start screen. They cannot be recovered.'),
      buttons: [
        { id: 'cancel', label: tKey('Cancel'), kind: 'primary' },
        { id: 'clear', label: tKey('Clear'), kind: 'danger' },
      ],
      cancelId: 'cancel',
    });
    if (answer !== 'clear') return;
    await Promise.all(sessionIds.map((id) => calls.recoveryDiscard(id).catch(() => undefined)));
  }
  // A list that stands keeps the picture to resume with it.
  if (await seam.clear()) seam.forgetLastOpened();
}
