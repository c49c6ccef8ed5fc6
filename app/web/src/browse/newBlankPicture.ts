// The start screen's "New": a white picture of a common screen size, shown like a pasted picture.

import type { Backend } from '../backend/client';
import type { WindowController } from '../main/windowController';
import { docIdOf, fileNameOf } from '../main/workspace';

export const BLANK_SIZE = { width: 1600, height: 1000 };

export async function newBlankPicture(controller: WindowController, calls: Pick<Backend, 'newBlankDocument'>): Promise<void> {
  try {
    const summary = await calls.newBlankDocument(BLANK_SIZE.width, BLANK_SIZE.height, 'white');
    const docId = docIdOf(summary);
    if (docId === null) throw { code: 'invalid', message: 'the new picture has no document id' };
    await controller.showReplacing(summary, controller.workspace.newOrigin('clipboard', docId, fileNameOf(summary)));
  } catch (caught) {
    controller.reportError(caught);
  }
}
