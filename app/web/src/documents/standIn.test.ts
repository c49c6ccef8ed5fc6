import { expect, it } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import { WindowController } from '../main/windowController';
import { testMock } from '../mock/testing';
import { SAMPLE_FOLDER } from '../mock/samples';
import type { DocumentFlows } from './documentFlows';
import { windowEditor } from './flowsFixture';
import { ProgressRunner } from './progressRunner';
import { saveLayered } from './layeredSave';
import { save } from './saveDispatch';

const PHOTO = `${SAMPLE_FOLDER}/Photo 001.jpg`;
const arrow: Annotation = { id: 'a', kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 90, y: 60 }, stroke: { color: { r: 255, g: 0, b: 0, a: 255 }, width: 6 } };

// The flows over the browser stand-in, as the WebKit tests and a plain browser run them.
it('saves over the photo, then saves and reopens a layered document, against the browser stand-in', async () => {
  const { backend } = testMock();
  const controller = new WindowController(backend);
  const annotator = windowEditor(controller);
  const flows: DocumentFlows = {
    controller, annotator, calls: backend, wait: async () => undefined,
    askSheet: async () => null, send: async () => undefined, targets: async () => [],
    progress: new ProgressRunner(backend, controller.notifications),
  };
  const answer = async (id: string) => {
    while (!controller.dialogs.shown) await new Promise((next) => setTimeout(next, 0));
    controller.dialogs.answer(id);
  };

  await controller.openPath(PHOTO);
  annotator.add(arrow);
  await Promise.all([save(flows), answer('replace')]);
  expect(controller.error).toBeNull();
  expect(controller.notifications.toasts.map((n) => n.text)).toEqual([expect.stringMatching(/^Saved \d+×\d+ · \d+(\.\d)? [KM]iB$/)]);
  expect(annotator.annotations).toEqual([]);

  annotator.add(arrow);
  await saveLayered(flows, { dialog: true });
  expect(controller.workspace.dirtyDocuments()).toEqual([]);
  controller.closeImage();
  await controller.openPath(`${SAMPLE_FOLDER}/Photo 001.lorvane`);
  expect([controller.error, controller.workspace.current?.path, annotator.annotations]).toEqual([null, PHOTO, [arrow]]);
});
