// A window over a fake core for the document flows' tests: files live in a map, pictures are opened
// from it, and every dialog answer is queued by the test.

import { vi } from 'vitest';
import { Annotator } from '../annotate/editor/annotator';
import { fromSnapshot, toSnapshot } from '../annotate/editor/snapshot';
import { estimateMeasure } from '../annotate/geometry/types';
import type { Json } from '../backend/records';
import { WindowController, type WindowCalls } from '../main/windowController';
import type { DocumentCalls, DocumentFlows } from './documentFlows';
import type { SheetAnswer, SheetRequest } from './exportSheet';

interface FakeFile {
  size: number;
  modifiedMs: number;
  // What a layered document holds.
  document?: { sourcePath: string | null; annotations: Json; crop: Json };
}

// An editor wired to the window as the window's editor hook wires it: the editor reports its history,
// and a newly shown picture brings back its own.
export function windowEditor(controller: WindowController): Annotator {
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined });
  annotator.subscribe(() => controller.workspace.setHistory(toSnapshot(annotator.snapshot())));
  let shown = controller.workspace.current;
  controller.workspace.subscribe(() => {
    if (controller.workspace.current === shown) return;
    shown = controller.workspace.current;
    annotator.restore(fromSnapshot(controller.workspace.history), shown);
  });
  return annotator;
}

export function fakeWindow(options: { prefs?: Record<string, Json> } = {}) {
  const files = new Map<string, FakeFile>();
  let docIds = 0;
  let clock = 1000;
  const saveAnswers: Array<string | null> = [];
  const documentAnswers: Array<string | null> = [];
  const sheetAnswers: Array<SheetAnswer | null> = [];
  const sheetRequests: SheetRequest[] = [];
  const summaryOf = (path: string, extra: object = {}) => ({
    docId: ++docIds, path, fileName: path.split('/').pop()!, width: 100, height: 80, format: path.split('.').pop()!.replace('jpg', 'jpeg'), ...extra,
  });
  const calls = {
    openImage: vi.fn(async (path: string) => {
      if (!files.has(path)) throw { code: 'not_found', message: `${path} does not exist` };
      return summaryOf(path);
    }),
    listFolder: vi.fn(async (path: string) => ({ listingId: 1, folder: path.replace(/\/[^/]*$/, ''), entries: [{ path, name: path.split('/').pop() }], selectedIndex: 0 })),
    listPaths: vi.fn(async () => ({ entries: [] })),
    preloadImages: vi.fn(async () => undefined),
    closeImage: vi.fn(async () => undefined),
    setWindowDirty: vi.fn(async () => undefined),
    confirmQuit: vi.fn(async () => undefined),
    recentAdd: vi.fn(async () => undefined),
    selftestEnabled: vi.fn(async () => false),
    takeInitialPaths: vi.fn(async () => []),
    uiReady: vi.fn(async () => []),
    onOpenPaths: vi.fn(async () => () => undefined),
    onFileDrop: vi.fn(async () => () => undefined),
    onQuitRequested: vi.fn(async () => () => undefined),
    onCloseRequested: vi.fn(async () => () => undefined),
    closeWindow: vi.fn(async () => undefined),
    openDocument: vi.fn(async (path: string) => {
      const document = files.get(path)?.document;
      if (!document) throw { code: 'invalid', message: 'this file was not saved by Lorvane (no editable objects in it)' };
      // The core hands back a copy of the stored picture in a folder of its own.
      const copy = `/tmp/Lorvane-open/${(document.sourcePath ?? 'image.png').split('/').pop()}`;
      files.set(copy, { size: 10, modifiedMs: clock });
      return { sourcePath: copy, annotations: document.annotations, crop: document.crop };
    }),
    exportFlattened: vi.fn(async (_docId: number, _annotations: Json[], outPath: string, _crop?: Json, _options?: Json, _pad?: Json) => {
      clock += 10;
      files.set(outPath, { size: 2048, modifiedMs: clock });
      return { outPath, bytes: 2048, width: 100, height: 80, warnings: [], redactionsVerified: true };
    }),
    estimateExport: vi.fn(async (_docId: number, _annotations: Json[], _crop: Json, _options: Json, _pad?: Json) => 4096),
    fileStat: vi.fn(async (path: string) => {
      const file = files.get(path);
      return file ? { exists: true, isDir: false, size: file.size, modifiedMs: file.modifiedMs } : { exists: false, isDir: false, size: 0, modifiedMs: null };
    }),
    prefGet: vi.fn(async (key: string) => options.prefs?.[key] ?? null),
    pickSavePath: vi.fn(async () => saveAnswers.shift() ?? null),
    pickDocumentSavePath: vi.fn(async () => documentAnswers.shift() ?? null),
    saveDocument: vi.fn(async (_docId: number, sourcePath: string | null, annotations: Json[], crop: Json, outPath: string) => {
      files.set(outPath, { size: 5000, modifiedMs: ++clock, document: { sourcePath, annotations, crop } });
    }),
    pickMediaSavePath: vi.fn(async (_proposed: string, _extension: string) => saveAnswers.shift() ?? null),
    exportAnimated: vi.fn(async (_source: string, _annotations: Json[], _crop: Json, outPath: string) => {
      files.set(outPath, { size: 9000, modifiedMs: ++clock });
    }),
  };
  const controller = new WindowController(calls as unknown as WindowCalls);
  const annotator = windowEditor(controller);
  const send = vi.fn(async () => undefined);
  // Cancelled jobs answer null, as the progress box answers them.
  const run = async <T>(_label: unknown, job: () => Promise<T>): Promise<T | null> => job().catch((caught: { code?: string }) => {
    if (caught?.code === 'cancelled') return null;
    throw caught;
  });
  const progress = { run: vi.fn(run) as typeof run & ReturnType<typeof vi.fn> };
  const flows: DocumentFlows = {
    controller, annotator, calls: calls as unknown as DocumentCalls, wait: async () => undefined,
    askSheet: async (request) => (sheetRequests.push(request), sheetAnswers.shift() ?? null),
    send,
    targets: async () => [],
    progress,
  };
  // Answers the next confirmation once it is shown.
  const answerNext = (id: string) => vi.waitFor(() => {
    if (!controller.dialogs.shown) throw new Error('no question yet');
    const asked = controller.dialogs.shown;
    controller.dialogs.answer(id);
    return asked;
  });
  const toasts = () => controller.notifications.toasts.map((n) => [n.category, n.text, n.detail ?? null]);
  const dirty = () => controller.workspace.dirtyDocuments().map((d) => d.key);
  return { files, calls, controller, annotator, flows, progress, send, saveAnswers, documentAnswers, sheetAnswers, sheetRequests, answerNext, toasts, dirty, summaryOf };
}
