import { describe, expect, it } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import { fakeWindow } from './flowsFixture';
import { saveLayered } from './layeredSave';
import { save } from './saveDispatch';

const red = { r: 255, g: 0, b: 0, a: 255 };
const arrow: Annotation = { id: 'a1', kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 50, y: 40 }, stroke: { color: red, width: 4 } };
const text: Annotation = { id: 't1', kind: 'text', position: { x: 20, y: 60 }, content: 'Look', color: red, size: 16 };
const crop = { x: 1, y: 2, width: 60, height: 50 };

async function openDrawn(path = '/home/me/shot.png') {
  const w = fakeWindow();
  w.files.set(path, { size: 500, modifiedMs: 1 });
  await w.controller.openPath(path);
  w.annotator.restore({ present: { list: [arrow, text], crop, image: null }, past: [], future: [], leftBehind: false }, w.controller.workspace.current);
  return w;
}

describe('the layered document', () => {
  it('saves with a dialog, then opens again with its annotations editable and nothing unsaved', async () => {
    const w = await openDrawn();
    w.documentAnswers.push('/home/me/docs/shot');
    await saveLayered(w.flows, { dialog: true });
    expect(w.calls.pickDocumentSavePath.mock.calls).toEqual([['/home/me/shot.lorvane']]);
    expect(w.calls.saveDocument.mock.calls).toEqual([[expect.any(Number), '/home/me/shot.png', [arrow, text], crop, '/home/me/docs/shot.lorvane']]);
    expect(w.toasts()).toContainEqual(['save', 'Saved as an editable document', '/home/me/docs/shot.lorvane']);
    expect(w.calls.recentAdd).toHaveBeenLastCalledWith('/home/me/docs/shot.lorvane', { fileType: 'lorvane', width: 100, height: 80 });
    expect(w.dirty()).toEqual([]);

    w.controller.closeImage();
    expect(w.annotator.annotations).toEqual([]);
    await w.controller.openPath('/home/me/docs/shot.lorvane');
    expect(w.controller.workspace.current?.path).toBe('/tmp/Lorvane-open/shot.png');
    expect(w.annotator.annotations).toEqual([arrow, text]);
    expect(w.annotator.snapshot().present.crop).toEqual(crop);
    expect(w.dirty()).toEqual([]);
    // The reopened picture stands for its document among the recent files.
    expect(w.calls.recentAdd).toHaveBeenLastCalledWith('/home/me/docs/shot.lorvane', { fileType: 'lorvane', width: 100, height: 80 });

    // Still editable, and Save writes the document again without a dialog or a toast.
    w.annotator.select(['t1']);
    w.annotator.deleteSelected();
    expect(w.dirty()).toEqual(['/tmp/Lorvane-open/shot.png']);
    const toastsBefore = w.toasts().length;
    await save(w.flows);
    expect(w.calls.pickDocumentSavePath).toHaveBeenCalledTimes(1);
    expect(w.calls.saveDocument).toHaveBeenLastCalledWith(expect.any(Number), '/tmp/Lorvane-open/shot.png', [arrow], crop, '/home/me/docs/shot.lorvane');
    expect(w.calls.exportFlattened).not.toHaveBeenCalled();
    expect(w.toasts()).toHaveLength(toastsBefore);
    expect(w.dirty()).toEqual([]);
  });

  it.each([
    ['/home/me/out.LORVANE', '/home/me/out.LORVANE'],
    ['/home/me/out.lorvane.png', '/home/me/out.lorvane.png.lorvane'],
  ])('a chosen path %s is written as %s', async (chosen, written) => {
    const w = await openDrawn();
    w.documentAnswers.push(chosen);
    await saveLayered(w.flows, { dialog: true });
    expect(w.calls.saveDocument.mock.calls[0][4]).toBe(written);
  });

  it('warns that redactions stay editable instead of naming the path', async () => {
    const w = await openDrawn();
    w.annotator.add({ id: 'r', kind: 'redaction', bounds: { x: 0, y: 0, width: 10, height: 10 } });
    w.documentAnswers.push('/home/me/x.lorvane');
    await saveLayered(w.flows, { dialog: true });
    expect(w.toasts()).toContainEqual(['save', 'Saved as an editable document',
      'Obscured areas stay editable, so anyone with this file can uncover them. To share, export an image instead.']);
  });

  it('sends the edited picture instead of the source file', async () => {
    const w = await openDrawn();
    const edited = { docId: 77, path: '/home/me/shot.png', width: 50, height: 40 };
    w.annotator.restore({ present: { list: [arrow], crop: null, image: edited }, past: [], future: [], leftBehind: false }, w.controller.workspace.current);
    w.documentAnswers.push('/home/me/e.lorvane');
    await saveLayered(w.flows, { dialog: true });
    expect(w.calls.saveDocument.mock.calls).toEqual([[77, null, [arrow], null, '/home/me/e.lorvane']]);
  });

  it('stores a video as its own source, and names the document after it without any extension', async () => {
    const w = fakeWindow();
    w.files.set('/home/me/clip.mp4', { size: 1, modifiedMs: 1 });
    w.calls.openImage.mockResolvedValueOnce(w.summaryOf('/home/me/clip.mp4', { format: 'video' }));
    await w.controller.openPath('/home/me/clip.mp4');
    w.documentAnswers.push('/home/me/clip.lorvane');
    await saveLayered(w.flows, { dialog: true });
    expect(w.calls.pickDocumentSavePath.mock.calls).toEqual([['/home/me/clip.lorvane']]);
    expect(w.calls.saveDocument.mock.calls[0][1]).toBe('/home/me/clip.mp4');
  });

  it('sends no source file for a capture', async () => {
    const w = fakeWindow();
    const capture = w.summaryOf('Screenshot.png', { derived: true });
    await w.controller.showReplacing(capture, w.controller.workspace.newOrigin('capture', capture.docId, 'Screenshot.png'));
    w.documentAnswers.push('/home/me/s.lorvane');
    await saveLayered(w.flows, { dialog: true });
    expect(w.calls.pickDocumentSavePath.mock.calls).toEqual([['Screenshot.lorvane']]);
    expect(w.calls.saveDocument.mock.calls[0][1]).toBeNull();
  });

  it('returns quietly when the dialog is cancelled, and reports a failed write with the window idle', async () => {
    const w = await openDrawn();
    await saveLayered(w.flows, { dialog: true });
    expect(w.calls.saveDocument).not.toHaveBeenCalled();
    expect(w.controller.error).toBeNull();
    w.calls.saveDocument.mockRejectedValueOnce({ code: 'io', message: 'read-only file system' });
    w.documentAnswers.push('/ro/x.lorvane');
    await saveLayered(w.flows, { dialog: true });
    expect([w.controller.error, w.controller.busy]).toEqual([{ code: 'io', message: 'read-only file system' }, false]);
    expect(w.controller.workspace.documentPath('/home/me/shot.png')).toBeNull();
    expect(w.dirty()).toEqual(['/home/me/shot.png']);
  });

  it.each([
    ['a file that is not a layered document', undefined, { code: 'invalid', message: 'this file was not saved by Lorvane (no editable objects in it)' }],
    ['an answer without a source', { annotations: [] }, { code: 'invalid', message: "/d/x.lorvane: the document's answer is not readable" }],
    ['an answer whose crop is a list', { sourcePath: '/tmp/x.png', annotations: [], crop: [1, 2] },
      { code: 'invalid', message: "/d/x.lorvane: the document's answer is not readable" }],
  ])('reports opening %s and shows nothing', async (_, answer, error) => {
    const w = fakeWindow();
    if (answer) w.calls.openDocument.mockResolvedValueOnce(answer as never);
    await w.controller.openPath('/d/x.lorvane');
    const sentence = [{ text: '“{name}” could not be opened.', values: { name: 'x.lorvane' } }, { text: 'Its contents could not be read.' }];
    expect([w.controller.error, w.controller.busy, w.controller.workspace.current]).toEqual([{ ...error, sentence }, false, null]);
  });
});

describe('the recent files', () => {
  it('lists a plain file with its facts, and again once when it first gets unsaved changes', async () => {
    const w = fakeWindow();
    w.files.set('/home/me/a.jpg', { size: 1, modifiedMs: 1 });
    await w.controller.openPath('/home/me/a.jpg');
    w.annotator.add(arrow);
    w.annotator.add(text);
    const entry = ['/home/me/a.jpg', { fileType: 'jpeg', width: 100, height: 80 }];
    expect(w.calls.recentAdd.mock.calls).toEqual([entry, entry]);
  });

  it.each([
    ['a capture', 'Screenshot.png', { derived: true }],
    ['a picture of the PDF page folder', '/tmp/Lorvane-pdf/1-ab/doc p0001.png', {}],
    // A PDF path opens in the PDF view; a picture the core itself reads as a PDF page keeps out too.
    ['a PDF page', '/home/me/doc page.png', { format: 'pdf' }],
  ])('leaves out %s', async (_, path, summary) => {
    const w = fakeWindow();
    w.files.set(path, { size: 1, modifiedMs: 1 });
    w.calls.openImage.mockResolvedValueOnce(w.summaryOf(path, summary));
    await w.controller.openPath(path);
    w.annotator.add(arrow);
    expect(w.controller.workspace.current?.path).toBe(path);
    expect(w.calls.recentAdd).not.toHaveBeenCalled();
  });
});
