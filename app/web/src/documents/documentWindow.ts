// What the drag, copy and share flows reach of a document window: the window and editor the save
// flows work with, the core's drag, copy and share commands, and the video progress box.

import type { Backend } from '../backend/client';
import type { DocumentFlows } from './documentFlows';
import type { ProgressRunner } from './progressRunner';

export interface DocumentWindow extends Pick<DocumentFlows, 'controller' | 'annotator'> {
  backend: Pick<Backend, 'prepareDrag' | 'prepareAnimatedDrag' | 'preparePdfDrag' | 'prefGet' | 'copyFlattened' | 'openUrl' | 'shareFile' | 'setDesktopPicture'>;
  progress: Pick<ProgressRunner, 'run'>;
}
