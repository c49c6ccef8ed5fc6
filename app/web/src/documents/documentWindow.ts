// What the drag, copy and share flows reach of a document window: its controller (workspace, busy
// state, notifications, error routine), the editor, the core and the video progress box.

import type { Annotator } from '../annotate/editor/annotator';
import type { Backend } from '../backend/client';
import type { WindowController } from '../main/windowController';
import type { ProgressRunner } from './progressRunner';

export interface DocumentWindow {
  controller: Pick<WindowController, 'workspace' | 'busy' | 'notifications' | 'reportError' | 'whileBusy'>;
  annotator: Annotator;
  backend: Pick<Backend, 'prepareDrag' | 'prepareAnimatedDrag' | 'prefGet' | 'copyFlattened' | 'openUrl' | 'shareFile' | 'setDesktopPicture'>;
  progress: Pick<ProgressRunner, 'run'>;
}
