import { describe, expect, it } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import { fakeWindow } from '../documents/flowsFixture';
import { save } from '../documents/saveDispatch';
import { saveLayered } from '../documents/layeredSave';

const red = { r: 255, g: 0, b: 0, a: 255 };
const arrow: Annotation = { id: 'a1', kind: 'arrow', start: { x: -10, y: 10 }, end: { x: 50, y: 40 }, stroke: { color: red, width: 4 } };
const crop = { x: 5, y: 5, width: 40, height: 30 };

// A window over the fake core whose media view took the given files for animations or videos.
async function openMedia(path: string, kinds: Record<string, string> = {}) {
  const w = fakeWindow();
  w.controller.workspace.lendMediaKinds((p) => kinds[p] ?? null);
  w.files.set(path, { size: 3000, modifiedMs: 1 });
  await w.controller.openPath(path);
  w.annotator.add(arrow);
  return w;
}

const written = (w: ReturnType<typeof fakeWindow>) => w.calls.exportAnimated.mock.calls;

describe('saving annotated media', () => {
  it('writes a GIF in its own format beside the source, without growing its frames, and marks it saved', async () => {
    const w = await openMedia('/home/me/loop.gif');
    w.annotator.setCrop(crop);
    w.saveAnswers.push('/home/me/out/loop-annotated.gif');
    await save(w.flows);
    expect(w.calls.pickMediaSavePath).toHaveBeenCalledExactlyOnceWith('/home/me/loop-annotated.gif', 'gif');
    expect(written(w)).toEqual([['/home/me/loop.gif', [arrow], crop, '/home/me/out/loop-annotated.gif']]);
    expect(w.progress.run).not.toHaveBeenCalled();
    expect(w.calls.exportFlattened).not.toHaveBeenCalled();
    expect(w.toasts()).toContainEqual(['save', 'Saved', '/home/me/out/loop-annotated.gif']);
    expect([w.dirty(), w.controller.busy]).toEqual([[], false]);
  });

  it.each([
    // A video's poster carries its file's format: the media view's record tells that it is a video.
    ['/home/me/Clip.MOV', { '/home/me/Clip.MOV': 'video' }, '/home/me/Clip-annotated.mov', 'mov', true],
    ['/home/me/wave.webp', { '/home/me/wave.webp': 'animated' }, '/home/me/wave-annotated.webp', 'webp', false],
    ['/home/me/spin', { '/home/me/spin': 'animated' }, '/home/me/spin-annotated.gif', 'gif', false],
  ])('%s proposes %s and runs under the progress box only when a video', async (path, kinds, proposed, extension, video) => {
    const w = await openMedia(path, kinds);
    w.saveAnswers.push(proposed);
    await save(w.flows);
    expect(w.calls.pickMediaSavePath).toHaveBeenCalledExactlyOnceWith(proposed, extension);
    // The arrow past the left edge stays where it is: a frame never grows.
    expect(written(w).map((c) => [c[0], c[1], c[3]])).toEqual([[path, [arrow], proposed]]);
    expect(w.progress.run.mock.calls.map((c) => c[0])).toEqual(video ? ['Saving video…'] : []);
  });

  it('reads the frames from the file a turn made, under the name the user opened', async () => {
    const w = await openMedia('/home/me/loop.gif');
    const turned = '/tmp/Lorvane/4/loop.gif';
    w.controller.workspace.lendMediaKinds((p) => (p === turned || p === '/home/me/loop.gif' ? 'animated' : null));
    w.annotator.applyImageEdit(w.summaryOf(turned, { width: 80, height: 100, derived: true }), null);
    w.saveAnswers.push('/home/me/loop-annotated.gif');
    await save(w.flows);
    expect(w.calls.pickMediaSavePath.mock.calls[0][0]).toBe('/home/me/loop-annotated.gif');
    expect(written(w).map((c) => c[0])).toEqual([turned]);
    expect(w.dirty()).toEqual([]);
  });

  it.each([
    ['the dialog is closed', null, null, 0, []],
    ['the core says cancelled', '/home/me/a.mp4', { code: 'cancelled', message: 'saving was cancelled' }, 1, []],
    ['a message speaks of a cancel', '/home/me/a.mp4', { code: 'io', message: 'Encoding Cancelled' }, 1, [['edit', 'Edit cancelled', null]]],
  ])('writes nothing and keeps the work unsaved when %s', async (_, chosen, failure, calls, toasts) => {
    const w = await openMedia('/home/me/a.mp4', { '/home/me/a.mp4': 'video' });
    w.saveAnswers.push(chosen);
    if (failure) w.calls.exportAnimated.mockRejectedValueOnce(failure);
    await save(w.flows);
    expect(written(w)).toHaveLength(calls);
    expect(w.toasts()).toEqual(toasts);
    expect([w.dirty(), w.controller.error, w.controller.busy]).toEqual([['/home/me/a.mp4'], null, false]);
  });

  it('reports any other failure and keeps the work unsaved', async () => {
    const w = await openMedia('/home/me/loop.gif');
    w.saveAnswers.push('/home/me/x.gif');
    w.calls.exportAnimated.mockRejectedValueOnce({ code: 'io', message: 'encode failed: crop is empty or outside the image' });
    await save(w.flows);
    expect(w.controller.error).toEqual({ code: 'io', message: 'encode failed: crop is empty or outside the image' });
    expect(w.toasts().filter(([category]) => category === 'save')).toEqual([]);
    expect(w.dirty()).toEqual(['/home/me/loop.gif']);
  });

  it('writes the layered document again once the media has one, and nothing while text is edited', async () => {
    const w = await openMedia('/home/me/loop.gif');
    w.annotator.openNewText({ x: 5, y: 5 });
    await save(w.flows);
    expect(w.calls.pickMediaSavePath).not.toHaveBeenCalled();
    w.annotator.commitText('', w.annotator.editor!.key);
    w.documentAnswers.push('/home/me/loop.lorvane');
    await saveLayered(w.flows, { dialog: true });
    w.annotator.add({ ...arrow, id: 'a2' });
    await save(w.flows);
    expect(w.calls.saveDocument.mock.calls.map((c) => [c[1], c[4]])).toEqual([['/home/me/loop.gif', '/home/me/loop.lorvane'], ['/home/me/loop.gif', '/home/me/loop.lorvane']]);
    expect(written(w)).toEqual([]);
  });
});
