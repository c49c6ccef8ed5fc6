// An edit window for tests: the edit tools over a real editor and progress runner, and a core whose
// answer to each edit the test gives when it likes.

import { expect, vi } from 'vitest';
import { Annotator } from '../annotate/editor/annotator';
import { historyOf } from '../annotate/editor/history';
import { DEFAULT_STYLE } from '../annotate/editor/style';
import { estimateMeasure, type Annotation } from '../annotate/geometry/types';
import type { ImageSummary } from '../backend/records';
import { ProgressRunner, type ProgressCalls } from '../documents/progressRunner';
import { Notifications } from '../notify/notifications';
import { EditTools, type EditCalls } from './editTools';

const black = { r: 0, g: 0, b: 0, a: 255 };
export const arrow: Annotation = { id: 'a', kind: 'arrow', start: { x: 10, y: 20 }, end: { x: 50, y: 20 }, stroke: { color: black, width: 4 } };
export const LIMIT = 268_435_456;

const deferred = <T,>() => {
  let settle!: { resolve: (v: T) => void; reject: (e: unknown) => void };
  const promise = new Promise<T>((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
};

export function editWindow(picture: ImageSummary = { docId: 1, width: 400, height: 300 }) {
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
  annotator.restore(historyOf({ list: [arrow], crop: null, image: null }), picture);
  let report: (p: unknown) => void = () => undefined;
  const progressCalls = {
    onEditProgress: vi.fn(async (take: (p: unknown) => void) => ((report = take), () => undefined)),
    cancelEdit: vi.fn(async () => undefined),
  };
  const notifications = new Notifications(() => 0);
  const progress = new ProgressRunner(progressCalls as unknown as ProgressCalls, notifications);
  let answer = deferred<unknown>();
  const calls = {
    editImage: vi.fn(() => answer.promise),
    editCapabilities: vi.fn(async () => ({ removeBackground: ['flat'], maxPixels: LIMIT })),
    closeImage: vi.fn(async () => null),
    detectDocument: vi.fn(async () => null),
    pickFile: vi.fn(async () => null),
    openImage: vi.fn(async () => null),
  };
  const registerDerived = vi.fn();
  // What the window showed when it was told a picture was coming.
  const expectPicture = vi.fn((picture: ImageSummary) => ({ picture, shown: annotator.displayDoc?.docId, progress: progress.shown !== null }));
  const tools = new EditTools(calls as unknown as EditCalls, { annotator, progress, notifications, registerDerived, expectPicture });
  const stop = tools.start();
  const notices = () => notifications.entries.map((e) => [e.category, e.text, e.detail ?? null]);
  const answerWith = async (value: unknown) => {
    answer.resolve(value);
    answer = deferred<unknown>();
    await vi.waitFor(() => expect(tools.running).toBe(false));
  };
  return { annotator, tools, calls, progress, progressCalls, registerDerived, expectPicture, notifications, notices, answerWith, stop, report: (p: unknown) => report(p) };
}

export const result = (docId: number, width: number, height: number, notes: string[] = []) => ({ summary: { docId, width, height, derived: true }, notes });

