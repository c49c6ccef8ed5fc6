import { afterEach, expect, it } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import { fakeWindow } from '../documents/flowsFixture';
import { saveBeforeLeaving } from './saveBeforeLeaving';

const red = { r: 255, g: 0, b: 0, a: 255 };
const arrow = (id: string): Annotation => ({ id, kind: 'arrow', start: { x: 1, y: 1 }, end: { x: 9, y: 9 }, stroke: { color: red, width: 4 } });

afterEach(() => document.body.replaceChildren());

// Save… of the prompt that opening a file over a changed capture shows, through the real save flow.
it.each([
  ['the capture is saved with the text still being typed, and the file opens', '/home/me/Capture.png', '/home/me/b.png'],
  ['the save dialog is dismissed, and the capture stays', null, '/tmp/cap.png'],
])('%s', async (_what, savedTo, shownAfter) => {
  const w = fakeWindow();
  w.files.set('/home/me/b.png', { size: 1, modifiedMs: 1 });
  const capture = w.summaryOf('/tmp/cap.png', { derived: true });
  await w.controller.showReplacing(capture, w.controller.workspace.newOrigin('capture', capture.docId, 'Capture.png'));
  w.annotator.add(arrow('drawn'));
  // A text field that commits what it holds when it loses focus, as the editor's does.
  const typing = document.body.appendChild(document.createElement('textarea'));
  typing.addEventListener('blur', () => w.annotator.add(arrow('typed')));
  typing.focus();
  w.controller.lendSave(() => saveBeforeLeaving(w.flows));
  if (savedTo) w.saveAnswers.push(savedTo);

  const opening = w.controller.openPath('/home/me/b.png');
  const asked = await w.answerNext('save');
  await opening;
  expect([asked.title, asked.values]).toEqual(['Save changes to “{fileName}”?', { fileName: 'Capture.png' }]);
  expect(w.calls.exportFlattened.mock.calls.map((c) => [c[2], c[1].map((a) => (a as { id: string }).id)]))
    .toEqual(savedTo ? [[savedTo, ['drawn', 'typed']]] : []);
  expect(w.controller.workspace.current?.path).toBe(shownAfter);
  expect(w.controller.busy).toBe(false);
});
