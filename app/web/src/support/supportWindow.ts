// The support layer's seam on a document window: what it shows, its replace mode, its export
// snapshot, and the capture layer's picture of the window.

import type { Annotator } from '../annotate/editor/annotator';
import type { ImageSummary } from '../backend/records';
import { shownSnapshot } from '../documents/exportSnapshot';
import { localiser } from '../i18n';
import type { WindowController } from '../main/windowController';
import { docIdOf, fileNameOf } from '../main/workspace';
import type { SupportWindow } from './supportLayer';

export interface WindowCapture {
  canCapture(): boolean;
  captureWindow(): Promise<ImageSummary | null>;
}

export function supportWindow(controller: WindowController, annotator: Annotator, capture: WindowCapture): SupportWindow {
  const { workspace } = controller;
  return {
    notifications: controller.notifications,
    showing: () => workspace.current !== null,
    // Like any capture: a document without a file, replacing the shown one so that ⌘Z brings it back.
    showScreenshot: async (summary) => {
      const docId = docIdOf(summary);
      return docId !== null && controller.showReplacing(summary, workspace.newOrigin('capture', docId, fileNameOf(summary)));
    },
    snapshot: () => shownSnapshot(workspace, annotator),
    canCapture: () => capture.canCapture(),
    captureWindow: () => capture.captureWindow(),
    language: () => localiser.activeLanguage(),
  };
}
