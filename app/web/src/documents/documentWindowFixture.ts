// A document window for the flow tests: a real controller and editor showing one picture, and a core
// whose drag, copy and share calls are recorded (each answer also notes whether the window was busy).

import { vi } from 'vitest';
import { Annotator } from '../annotate/editor/annotator';
import { estimateMeasure, type Annotation } from '../annotate/geometry/types';
import { WindowController, type WindowCalls } from '../main/windowController';
import type { DocumentWindow } from './documentWindow';

const black = { r: 0, g: 0, b: 0, a: 255 };
export const INSIDE: Annotation = { id: 'in', kind: 'rect', bounds: { x: 10, y: 10, width: 20, height: 20 }, stroke: { color: black, width: 2 } };
export const PAST_LEFT_EDGE: Annotation = { id: 'out', kind: 'rect', bounds: { x: -10, y: 10, width: 20, height: 20 }, stroke: { color: black, width: 2 } };
export const DRAGGED = { path: '/run/lorvane/drag/shot.jpg', icon: 'data:image/png;base64,' };

export interface WindowSetUp {
  // Fields of the shown picture; null shows none.
  picture?: Record<string, unknown> | null;
  annotations?: Annotation[];
  storedFormat?: unknown;
}

export function documentWindow({ picture = {}, annotations = [INSIDE], storedFormat = 'jpeg' }: WindowSetUp = {}) {
  const controller = new WindowController(new Proxy({}, { get: () => async () => undefined }) as WindowCalls);
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined });
  if (picture) {
    const shown = { docId: 7, path: '/p/shot.final.PNG', fileName: 'shot.final.PNG', width: 100, height: 80, format: 'png', ...picture };
    controller.workspace.show(shown);
    annotator.restore({ present: { list: annotations, crop: null, image: null }, past: [], future: [], leftBehind: false }, shown);
  }
  const busyDuring: boolean[] = [];
  const calls: string[] = [];
  const answer = <T>(name: string, value: T) => vi.fn(async (..._: unknown[]) => (busyDuring.push(controller.busy), calls.push(name), value));
  const backend = {
    prefGet: vi.fn(async (_: string) => storedFormat),
    prepareDrag: answer('prepareDrag', DRAGGED),
    prepareAnimatedDrag: answer('prepareAnimatedDrag', { path: '/run/lorvane/drag/loop.gif', icon: '' }),
    copyFlattened: answer('copyFlattened', { width: 100, height: 80, redactionsVerified: true, warnings: [] }),
    openUrl: answer('openUrl', undefined),
    shareFile: answer('shareFile', undefined),
    setDesktopPicture: answer('setDesktopPicture', undefined),
  };
  const progress = { run: vi.fn(<T>(_: string, job: () => Promise<T>) => job()) };
  const w = { controller, annotator, backend, progress } as unknown as DocumentWindow;
  const toasts = () => controller.notifications.toasts.map((n) => [n.category, n.text, n.detail ?? null]);
  return { w, controller, annotator, backend, progress, busyDuring, calls, toasts };
}
