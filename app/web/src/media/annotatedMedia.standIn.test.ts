import { expect, it } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import type { DocumentFlows } from '../documents/documentFlows';
import { windowEditor } from '../documents/flowsFixture';
import { ProgressRunner } from '../documents/progressRunner';
import { save } from '../documents/saveDispatch';
import { WindowController } from '../main/windowController';
import { SAMPLE_VIDEO } from '../mock/samples';
import { testMock } from '../mock/testing';
import { MediaWindow } from './mediaWindow';

const arrow: Annotation = { id: 'a', kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 90, y: 60 }, stroke: { color: { r: 255, g: 0, b: 0, a: 255 }, width: 6 } };

// The annotated video save over the browser stand-in, as the WebKit tests and a plain browser run it.
it('saves an annotated video under the progress box, and a cancel leaves the work unsaved', async () => {
  const { backend } = testMock();
  const controller = new WindowController(backend);
  controller.attachMedia(new MediaWindow(backend));
  const annotator = windowEditor(controller);
  const progress = new ProgressRunner(backend, controller.notifications);
  const flows: DocumentFlows = {
    controller, annotator, calls: backend, wait: async () => undefined,
    askSheet: async () => null, send: async () => undefined, targets: async () => [], progress,
  };
  const labels: string[] = [];
  let cancelNext = false;
  progress.subscribe(() => {
    if (!progress.shown) return;
    labels.push(progress.shown.label);
    if (cancelNext) progress.cancel();
  });
  const fractions: number[] = [];
  await backend.onEditProgress((p) => fractions.push(p.fraction));
  const toasts = () => controller.notifications.toasts.map((n) => [n.category, n.text, n.detail ?? null]);

  await controller.openPath(SAMPLE_VIDEO);
  annotator.add(arrow);
  await save(flows);
  expect(controller.error).toBeNull();
  expect(toasts()).toContainEqual(['save', 'Saved', '/Samples/Clip-annotated.mp4']);
  expect([labels[0], fractions.at(-1), controller.workspace.dirtyDocuments()]).toEqual(['Saving video…', 1, []]);

  annotator.add({ ...arrow, id: 'b' });
  cancelNext = true;
  await save(flows);
  expect(toasts().filter(([category]) => category === 'edit')).toEqual([['edit', 'Edit cancelled', null]]);
  expect(controller.workspace.dirtyDocuments().map((d) => d.key)).toEqual([SAMPLE_VIDEO]);
  expect(controller.busy).toBe(false);
});
