import { describe, expect, it } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import { fakeWindow } from './flowsFixture';
import { save } from './saveDispatch';

const red = { r: 255, g: 0, b: 0, a: 255 };
const arrow: Annotation = { id: 'a1', kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 50, y: 40 }, stroke: { color: red, width: 4 } };

async function openAnnotated(path: string, prefs = {}) {
  const w = fakeWindow({ prefs });
  w.files.set(path, { size: 500, modifiedMs: 1 });
  await w.controller.openPath(path);
  w.annotator.add(arrow);
  return w;
}

const exported = (w: ReturnType<typeof fakeWindow>) => w.calls.exportFlattened.mock.calls.map((c) => [c[2], c[4]]);

describe('Save', () => {
  it('asks once before writing an annotated PNG over itself, then reloads it with an empty history', async () => {
    const w = await openAnnotated('/home/me/shot.png', { 'export.pngCompress': true, 'export.quality': 50 });
    // The editor is empty before the reload, so the old annotations never show over the new pixels.
    const shownWhileWaiting: number[] = [];
    w.flows.wait = async (ms) => void shownWhileWaiting.push(ms, w.annotator.annotations.length);
    const saving = save(w.flows);
    const asked = await w.answerNext('replace');
    await saving;
    expect([asked.title, asked.message]).toEqual(['Replace the original image?', 'The original pixels cannot be recovered.']);
    expect(asked.buttons.map((b) => [b.label, b.kind])).toEqual([['Cancel', 'primary'], ['Replace', 'danger']]);
    expect(exported(w)).toEqual([['/home/me/shot.png', { format: 'png', compress: true }]]);
    // Reloaded: the annotations are pixels of the file now.
    expect(w.calls.openImage.mock.calls.map((c) => c[0])).toEqual(['/home/me/shot.png', '/home/me/shot.png']);
    expect(shownWhileWaiting).toEqual([40, 0]);
    expect(w.annotator.annotations).toEqual([]);
    expect(w.controller.workspace.history.undo).toEqual([]);
    expect(w.dirty()).toEqual([]);
    expect(w.toasts()).toContainEqual(['save', 'Saved 100×80 · 2 KiB', '/home/me/shot.png']);
    expect(w.calls.recentAdd).toHaveBeenCalledWith('/home/me/shot.png', { fileType: 'png', width: 100, height: 80 });

    w.annotator.add(arrow);
    await save(w.flows);
    expect(w.controller.dialogs.shown).toBeNull();
    expect(exported(w)).toHaveLength(2);
    expect(w.controller.busy).toBe(false);
  });

  it('writes nothing when the replace question is cancelled, and asks again next time', async () => {
    const w = await openAnnotated('/home/me/photo.jpg');
    const first = save(w.flows);
    await w.answerNext('cancel');
    await first;
    expect(exported(w)).toEqual([]);
    expect(w.dirty()).toEqual(['/home/me/photo.jpg']);
    const second = save(w.flows);
    await w.answerNext('replace');
    await second;
    expect(exported(w)).toEqual([['/home/me/photo.jpg', { format: 'jpeg', quality: 90 }]]);
  });

  it.each([
    ['cancel', 777, 1, 0, false],
    ['replace', 777, 1, 1, false],
    ['saveAs', 777, 1, 0, true],
    ['replace', 2048, 99_999, 1, false],
  ])('a file changed by another application asks first; %s (size %s, time %s)', async (answer, size, modifiedMs, writes, sheetOpened) => {
    const w = await openAnnotated('/home/me/shot.png');
    const first = save(w.flows);
    await w.answerNext('replace');
    await first;
    w.annotator.add({ ...arrow, id: 'a2' });
    w.files.set('/home/me/shot.png', { size, modifiedMs });
    const again = save(w.flows);
    const asked = await w.answerNext(answer);
    await again;
    expect(asked.title).toBe('“shot.png” was changed by another application. Replace it?');
    expect(asked.buttons.map((b) => [b.id, b.label, b.kind ?? null])).toEqual([
      ['cancel', 'Cancel', null], ['saveAs', 'Save As…', null], ['replace', 'Replace', 'danger'],
    ]);
    expect(exported(w)).toHaveLength(1 + writes);
    expect(w.sheetRequests).toHaveLength(sheetOpened ? 1 : 0);
  });

  it('writes again without asking when the file is gone', async () => {
    const w = await openAnnotated('/home/me/shot.png');
    const first = save(w.flows);
    await w.answerNext('replace');
    await first;
    w.files.delete('/home/me/shot.png');
    await save(w.flows);
    expect(w.controller.dialogs.shown).toBeNull();
    expect(exported(w)).toHaveLength(2);
  });

  it.each([
    ['now', { failAfterWrite: false, statNow: null }],
    ['at the write', { failAfterWrite: true, statNow: 99_999 }],
  ])('writes again without asking when the size is the same and the modification time is unknown %s', async (_, { failAfterWrite, statNow }) => {
    const w = await openAnnotated('/home/me/shot.png');
    if (failAfterWrite) w.calls.fileStat.mockRejectedValueOnce({ code: 'io', message: 'busy' });
    const first = save(w.flows);
    await w.answerNext('replace');
    await first;
    w.annotator.add({ ...arrow, id: 'a2' });
    w.calls.fileStat.mockResolvedValueOnce({ exists: true, isDir: false, size: 2048, modifiedMs: statNow } as never);
    await save(w.flows);
    expect(w.controller.dialogs.shown).toBeNull();
    expect(exported(w)).toHaveLength(2);
  });

  it('opens the save dialog for a capture, and writes the same file again on the second Save', async () => {
    const w = fakeWindow({ prefs: { 'export.format': 'webp' } });
    const capture = w.summaryOf('Screenshot 2026-12-16.png', { derived: true });
    await w.controller.showReplacing(capture, w.controller.workspace.newOrigin('capture', capture.docId, 'Screenshot 2026-12-16.png'));
    w.annotator.add(arrow);
    w.saveAnswers.push('/home/me/Desktop/bug');
    await save(w.flows);
    // Simple mode recommends PNG for a capture, whatever the stored default.
    expect(w.calls.pickSavePath.mock.calls).toEqual([['Screenshot 2026-12-16.png', 'png']]);
    expect(exported(w)).toEqual([['/home/me/Desktop/bug.png', { format: 'png' }]]);
    expect(w.dirty()).toEqual([]);
    expect(w.calls.recentAdd).toHaveBeenCalledWith('/home/me/Desktop/bug.png', { fileType: 'png', width: 100, height: 80 });

    w.annotator.add({ ...arrow, id: 'a2' });
    await save(w.flows);
    expect(w.calls.pickSavePath).toHaveBeenCalledTimes(1);
    expect(exported(w)).toEqual([['/home/me/Desktop/bug.png', { format: 'png' }], ['/home/me/Desktop/bug.png', { format: 'png' }]]);
    expect(w.controller.dialogs.shown).toBeNull();
  });

  it('returns quietly when the save dialog is cancelled', async () => {
    const w = await openAnnotated('/home/me/vector.svg');
    await save(w.flows);
    expect(w.calls.pickSavePath.mock.calls).toEqual([['/home/me/vector.png', 'png']]);
    expect(exported(w)).toEqual([]);
    expect([w.controller.error, w.controller.busy]).toEqual([null, false]);
  });

  it('reports a failed write and leaves the window idle and the document dirty', async () => {
    const w = await openAnnotated('/home/me/shot.png');
    w.calls.exportFlattened.mockRejectedValueOnce({ code: 'io', message: 'disk full' });
    const saving = save(w.flows);
    await w.answerNext('replace');
    await saving;
    expect(w.controller.error).toEqual({ code: 'io', message: 'disk full' });
    expect(w.controller.busy).toBe(false);
    expect(w.dirty()).toEqual(['/home/me/shot.png']);
    expect(w.controller.workspace.lastExport('/home/me/shot.png')).toBeNull();
  });

  it('keeps the written byte count as size when the stat after the write fails', async () => {
    const w = await openAnnotated('/home/me/a.tif');
    w.calls.fileStat.mockRejectedValueOnce({ code: 'io', message: 'gone' });
    const saving = save(w.flows);
    await w.answerNext('replace');
    await saving;
    expect(w.controller.workspace.lastExport('/home/me/a.tif')).toEqual({ path: '/home/me/a.tif', size: 2048, modifiedMs: null, options: { format: 'tiff' } });
  });

  it('does nothing while text is edited', async () => {
    const w = await openAnnotated('/home/me/shot.png');
    w.annotator.openNewText({ x: 5, y: 5 });
    await save(w.flows);
    expect(w.controller.dialogs.shown).toBeNull();
    expect(exported(w)).toEqual([]);
  });
});
