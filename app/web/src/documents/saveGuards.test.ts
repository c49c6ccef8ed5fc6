// What keeps a save from writing the wrong thing: the picture changing under it, edits made while the
// core writes, a file the save dialog did not ask about, a disk that cannot tell, a second save.

import { describe, expect, it, vi, type Mock } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import type { Json } from '../backend/records';
import { exportSheetFlow } from './exportFlow';
import { fakeWindow } from './flowsFixture';
import { saveLayered } from './layeredSave';
import { save } from './saveDispatch';

const red = { r: 255, g: 0, b: 0, a: 255 };
const arrow: Annotation = { id: 'a1', kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 50, y: 40 }, stroke: { color: red, width: 4 } };
const second: Annotation = { ...arrow, id: 'a2' };

type Window = ReturnType<typeof fakeWindow>;

async function openAnnotated(path: string) {
  const w = fakeWindow();
  w.files.set(path, { size: 500, modifiedMs: 1 });
  w.files.set('/home/me/other.png', { size: 500, modifiedMs: 1 });
  await w.controller.openPath(path);
  w.annotator.add(arrow);
  return w;
}

async function showCapture() {
  const w = fakeWindow();
  const capture = w.summaryOf('Screenshot.png', { derived: true });
  await w.controller.showReplacing(capture, w.controller.workspace.newOrigin('capture', capture.docId, 'Screenshot.png'));
  w.annotator.add(arrow);
  return w;
}

const exported = (w: Window) => w.calls.exportFlattened.mock.calls.map((c) => c[2]);

// Runs `during` inside the next call of the fake core's `name`, before that call answers.
function during(w: Window, name: 'prefGet' | 'pickSavePath' | 'fileStat' | 'pickDocumentSavePath' | 'exportFlattened', work: () => unknown) {
  const mock = w.calls[name] as unknown as Mock<(...args: unknown[]) => Promise<unknown>>;
  const answer = mock.getMockImplementation()!;
  mock.mockImplementationOnce(async (...args: unknown[]) => {
    await work();
    return answer(...args);
  });
}

// The save's end, or the first question it asks, whichever comes first.
const endOrQuestion = (w: Window, saving: Promise<void>) => Promise.race([saving, vi.waitFor(() => {
  if (!w.controller.dialogs.shown) throw new Error('no question yet');
}, { timeout: 2000 })]);

describe('a save whose picture changes while it waits', () => {
  it.each([
    ['reading the preferences', 'prefGet', '/home/me/out'],
    ['the save dialog', 'pickSavePath', '/home/me/out'],
    ['checking the typed path', 'fileStat', '/home/me/out'],
  ] as const)('stops quietly when another picture opens during %s', async (_, call, typed) => {
    const w = await openAnnotated('/home/me/vector.svg');
    // Something is there, so a save that went on would ask about it.
    w.files.set('/home/me/out.png', { size: 1, modifiedMs: 1 });
    w.saveAnswers.push(typed);
    during(w, call, () => w.controller.openPath('/home/me/other.png'));
    await endOrQuestion(w, save(w.flows));
    expect(w.controller.workspace.current?.path).toBe('/home/me/other.png');
    expect([exported(w), w.controller.dialogs.shown, w.controller.error, w.controller.busy]).toEqual([[], null, null, false]);
    expect(w.controller.workspace.lastExport('/home/me/vector.svg')).toBeNull();
  });

  it('does not ask to replace the original of a picture no longer shown after the save dialog', async () => {
    const w = await openAnnotated('/home/me/shot.png');
    w.sheetAnswers.push({ format: 'png', quality: 90, lossless: false, compress: false });
    w.saveAnswers.push('/home/me/shot.png');
    during(w, 'pickSavePath', () => w.controller.openPath('/home/me/other.png'));
    await endOrQuestion(w, exportSheetFlow(w.flows));
    expect([exported(w), w.controller.dialogs.shown, w.controller.busy]).toEqual([[], null, false]);
  });

  it('stops quietly when another picture opens while the file is checked for changes', async () => {
    const w = await openAnnotated('/home/me/shot.png');
    const first = save(w.flows);
    await w.answerNext('replace');
    await first;
    w.annotator.add(second);
    during(w, 'fileStat', () => w.controller.openPath('/home/me/other.png'));
    await endOrQuestion(w, save(w.flows));
    expect([exported(w), w.controller.dialogs.shown]).toEqual([['/home/me/shot.png'], null]);
  });

  it.each([
    ['the replace question', false],
    ['the changed-on-disk question', true],
  ])('writes nothing when another picture opened while %s was shown', async (_, changedOnDisk) => {
    const w = await openAnnotated('/home/me/shot.png');
    if (changedOnDisk) {
      const first = save(w.flows);
      await w.answerNext('replace');
      await first;
      w.annotator.add(second);
      w.files.set('/home/me/shot.png', { size: 1, modifiedMs: 1 });
    }
    const saving = save(w.flows);
    await vi.waitFor(() => expect(w.controller.dialogs.shown).not.toBeNull());
    await w.controller.openPath('/home/me/other.png');
    w.controller.dialogs.answer('replace');
    await saving;
    expect(exported(w)).toHaveLength(changedOnDisk ? 1 : 0);
    expect(w.dirty()).toEqual(['/home/me/shot.png']);
  });

  it('writes no layered document when another picture opened during its dialog', async () => {
    const w = await openAnnotated('/home/me/shot.png');
    w.documentAnswers.push('/home/me/shot.lorvane');
    during(w, 'pickDocumentSavePath', () => w.controller.openPath('/home/me/other.png'));
    await saveLayered(w.flows, { dialog: true });
    expect(w.calls.saveDocument).not.toHaveBeenCalled();
    expect(w.controller.workspace.documentPath('/home/me/shot.png')).toBeNull();
  });
});

describe('edits made while the core writes', () => {
  it('stay unsaved: the written state is what counts as saved', async () => {
    const w = await showCapture();
    w.saveAnswers.push('/home/me/bug.png');
    during(w, 'exportFlattened', () => w.annotator.add(second));
    await save(w.flows);
    expect(w.annotator.annotations).toEqual([arrow, second]);
    expect(w.dirty()).toEqual(['Screenshot.png']);
    w.annotator.undo();
    expect(w.dirty()).toEqual([]);
  });

  it('are kept over a file written over itself, which is then not reloaded', async () => {
    const w = await openAnnotated('/home/me/shot.png');
    during(w, 'exportFlattened', () => w.annotator.add(second));
    const saving = save(w.flows);
    await w.answerNext('replace');
    await saving;
    expect(w.calls.openImage).toHaveBeenCalledTimes(1);
    expect(w.annotator.annotations).toEqual([arrow, second]);
    expect(w.dirty()).toEqual(['/home/me/shot.png']);
    expect(w.controller.workspace.lastExport('/home/me/shot.png')?.path).toBe('/home/me/shot.png');
  });

  it('stay unsaved in a layered document', async () => {
    const w = await openAnnotated('/home/me/shot.png');
    w.documentAnswers.push('/home/me/shot.lorvane');
    const write = w.calls.saveDocument.getMockImplementation()!;
    w.calls.saveDocument.mockImplementationOnce(async (...args) => (w.annotator.add(second), write(...args)));
    await saveLayered(w.flows, { dialog: true });
    expect(w.calls.saveDocument.mock.calls[0][2]).toEqual([arrow]);
    expect(w.dirty()).toEqual(['/home/me/shot.png']);
  });
});

describe('a path the save changed after its dialog', () => {
  it.each([
    // typed, files on disk, whether asked
    ['/home/me/report', ['/home/me/report.png'], true],
    ['/home/me/report', [], false],
    ['/home/me/report.png', ['/home/me/report.png'], false],
  ])('typing %s with %j there asks first: %s', async (typed, existing, asked) => {
    const w = await showCapture();
    existing.forEach((path) => w.files.set(path, { size: 1, modifiedMs: 1 }));
    w.saveAnswers.push(typed);
    const saving = save(w.flows);
    if (asked) {
      const question = await w.answerNext('cancel');
      expect([question.title, question.message ?? null]).toEqual(['“report.png” already exists. Replace it?', null]);
      expect(question.buttons.map((b) => [b.id, b.label, b.kind])).toEqual([['cancel', 'Cancel', 'primary'], ['replace', 'Replace', 'danger']]);
      expect(question.cancelId).toBe('cancel');
    }
    await saving;
    expect(exported(w)).toEqual(asked ? [] : ['/home/me/report.png']);
  });

  it('writes after Replace, and asks when the disk cannot tell whether something is there', async () => {
    const w = await showCapture();
    w.calls.fileStat.mockRejectedValueOnce({ code: 'io', message: 'permission denied' });
    w.saveAnswers.push('/home/me/report');
    const saving = save(w.flows);
    await w.answerNext('replace');
    await saving;
    expect(exported(w)).toEqual(['/home/me/report.png']);
  });

  it('asks before a layered document replaces a file of the name with ".lorvane" added', async () => {
    const w = await openAnnotated('/home/me/shot.png');
    w.files.set('/home/me/notes.lorvane', { size: 1, modifiedMs: 1 });
    w.documentAnswers.push('/home/me/notes');
    const saving = saveLayered(w.flows, { dialog: true });
    expect((await w.answerNext('cancel')).title).toBe('“notes.lorvane” already exists. Replace it?');
    await saving;
    expect(w.calls.saveDocument).not.toHaveBeenCalled();
  });
});

describe('a save against a file the disk cannot tell about', () => {
  it.each<[string, () => Promise<unknown>]>([
    ['a failed stat', async () => { throw { code: 'io', message: 'input/output error' }; }],
    ['an answer without a size', async () => ({ exists: true })],
    ['an answer that is not a record', async () => 'fine' as Json],
  ])('asks the changed-on-disk question after %s', async (_, answer) => {
    const w = await openAnnotated('/home/me/shot.png');
    const first = save(w.flows);
    await w.answerNext('replace');
    await first;
    w.annotator.add(second);
    w.calls.fileStat.mockImplementationOnce(answer as never);
    const again = save(w.flows);
    expect((await w.answerNext('cancel')).title).toBe('“shot.png” was changed by another application. Replace it?');
    await again;
    expect(exported(w)).toEqual(['/home/me/shot.png']);
  });
});

describe('saves close together', () => {
  it('two quick saves ask for one path and write once', async () => {
    const w = await showCapture();
    w.saveAnswers.push('/home/me/bug.png');
    await Promise.all([save(w.flows), save(w.flows)]);
    expect(w.calls.pickSavePath).toHaveBeenCalledTimes(1);
    expect(exported(w)).toEqual(['/home/me/bug.png']);
    expect(w.controller.busy).toBe(false);
  });

  it('the export sheet refuses to write while a save holds the window', async () => {
    const w = await openAnnotated('/home/me/shot.png');
    const saving = save(w.flows);
    await vi.waitFor(() => expect(w.controller.dialogs.shown).not.toBeNull());
    w.sheetAnswers.push({ format: 'png', quality: 90, lossless: false, compress: false });
    await exportSheetFlow(w.flows);
    expect(w.sheetRequests).toEqual([]);
    w.controller.dialogs.answer('cancel');
    await saving;
    expect([exported(w), w.controller.busy]).toEqual([[], false]);
  });
});

describe('the picture of a layered document', () => {
  it('suggests paths beside the document and is never written over as its source', async () => {
    const w = await openAnnotated('/home/me/shot.png');
    w.documentAnswers.push('/home/me/docs/shot.lorvane');
    await saveLayered(w.flows, { dialog: true });
    w.controller.closeImage();
    await w.controller.openPath('/home/me/docs/shot.lorvane');
    const copy = String(w.controller.workspace.current?.path);
    expect(copy).toBe('/tmp/Lorvane-open/shot.png');

    w.sheetAnswers.push({ format: 'png', quality: 90, lossless: false, compress: false });
    w.saveAnswers.push(copy);
    await exportSheetFlow(w.flows);
    expect(w.calls.pickSavePath.mock.calls).toEqual([['/home/me/docs/shot.png', 'png']]);
    // The save dialog asked about the name typed; no "Replace the original image?", no reload.
    expect(w.controller.dialogs.shown).toBeNull();
    expect(exported(w)).toEqual([copy]);
    expect(w.calls.openImage.mock.calls.map((c) => c[0])).toEqual(['/home/me/shot.png', copy]);
    expect(w.annotator.annotations).toEqual([arrow]);
  });
});
