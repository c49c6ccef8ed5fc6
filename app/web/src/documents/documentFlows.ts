// What the save, export and layered-save flows of one window work with: the window, its editor, the
// core's commands, and the export sheet and send action the window's views provide.

import type { Annotator } from '../annotate/editor/annotator';
import type { Backend } from '../backend/client';
import type { Json, JsonRecord, Annotation as AnnotationRecord } from '../backend/records';
import type { WindowController } from '../main/windowController';
import type { AskSheet, ExportOptions, SendTarget, SheetAnswer } from './exportSheet';
import type { ExportSnapshot } from './exportSnapshot';
import type { ProgressRunner } from './progressRunner';

export type DocumentCalls = Pick<
  Backend,
  'exportFlattened' | 'estimateExport' | 'fileStat' | 'recentAdd' | 'prefGet' | 'pickSavePath' | 'pickDocumentSavePath' | 'saveDocument'
  | 'exportPdf' | 'pickPdfSavePath' | 'preparePdfDrag'
> & Pick<Backend, 'exportAnimated' | 'pickMediaSavePath'>;

// Hands a finished sheet answer to a target other than a file: the clipboard, a sharing service, a site.
export type SendAction = (target: SendTarget, answer: SheetAnswer) => Promise<void>;

// What the window's views lend the flows: the sheet that asks, the send action and the targets it offers,
// and the progress box that long writes (videos) run under.
export interface SheetSeam {
  askSheet: AskSheet;
  send: SendAction;
  targets: () => Promise<SendTarget[]>;
  progress: Pick<ProgressRunner, 'run'>;
}

export interface DocumentFlows extends SheetSeam {
  controller: WindowController;
  annotator: Annotator;
  calls: DocumentCalls;
  // Lets the page settle between emptying the editor and reloading a file; tests pass no delay.
  wait: (ms: number) => Promise<void>;
}

export const waitFor = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

// The annotation and option records as the command client sends them.
export const annotationRecords = (list: ExportSnapshot['annotations']) => list as unknown as AnnotationRecord[];
export const optionRecord = (options: ExportOptions) => options as unknown as JsonRecord;
export const padRecord = (snapshot: ExportSnapshot) => snapshot.pad as unknown as Json;

// Runs a save with the window claimed from before its first wait to its end, whatever the outcome: a
// second save asked for meanwhile does not start.
export async function whileClaimed<T>(controller: WindowController, work: () => Promise<T>): Promise<T | null> {
  if (controller.busy) return null;
  controller.setBusy(true);
  try {
    return await work();
  } finally {
    controller.setBusy(false);
  }
}
