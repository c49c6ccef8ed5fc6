import { describe, expect, it, vi } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import { documentWindow, DRAGGED as dragged, INSIDE as inside, PAST_LEFT_EDGE as past } from './documentWindowFixture';
import { dragLabel, prepareDragFile } from './dragFile';

function setUp(picture: Record<string, unknown> = {}, annotations: Annotation[] = [inside], storedFormat: unknown = 'jpeg') {
  const set = documentWindow({ picture, annotations, storedFormat });
  const errors = () => set.toasts().filter(([category]) => category === 'error').map(([, text, detail]) => [text, detail]);
  return { ...set, errors };
}

describe('preparing the drag file', () => {
  it('writes the picture in the stored drag format under its name with that extension, busy meanwhile', async () => {
    const { w, backend, busyDuring, controller } = setUp();
    expect(await prepareDragFile(w)).toEqual(dragged);
    expect(backend.prefGet).toHaveBeenCalledWith('export.format');
    expect(backend.prepareDrag).toHaveBeenCalledExactlyOnceWith(7, [inside], 'shot.final.jpg', null, { format: 'jpeg' }, null);
    expect([busyDuring, controller.busy]).toEqual([[true], false]);
  });

  it('takes the options it is given, and PNG when the stored format is unusable', async () => {
    const given = setUp();
    await prepareDragFile(given.w, { format: 'webp', quality: 80, lossless: false });
    expect(given.backend.prepareDrag.mock.calls[0].slice(2, 5)).toEqual(['shot.final.webp', null, { format: 'webp', quality: 80, lossless: false }]);
    expect(given.backend.prefGet).not.toHaveBeenCalled();
    const odd = setUp({ fileName: 'notes.tar', path: '/p/notes.tar' }, [inside], 'gif');
    await prepareDragFile(odd.w);
    expect(odd.backend.prepareDrag.mock.calls[0].slice(2, 5)).toEqual(['notes.tar.png', null, { format: 'png' }]);
  });

  it('sends the export snapshot: annotations past the edge grow the picture', async () => {
    const { w, backend } = setUp({}, [past]);
    await prepareDragFile(w);
    const [, annotations, , , , pad] = backend.prepareDrag.mock.calls[0] as unknown[];
    expect(pad).toEqual({ left: 11, top: 0, right: 0, bottom: 0 });
    expect((annotations as Annotation[])[0]).toMatchObject({ bounds: { x: 1, y: 10, width: 20, height: 20 } });
  });

  it('gives nothing while the window is busy or text is edited', async () => {
    const busy = setUp();
    busy.controller.busy = true;
    expect(await prepareDragFile(busy.w)).toBeNull();
    const typing = setUp();
    typing.annotator.openNewText({ x: 5, y: 5 });
    expect(await prepareDragFile(typing.w)).toBeNull();
    expect([busy.backend.prepareDrag, typing.backend.prepareDrag].map((f) => f.mock.calls.length)).toEqual([0, 0]);
  });

  it('prepares one file for two presses in quick succession', async () => {
    const { w, backend } = setUp();
    const files = await Promise.all([prepareDragFile(w), prepareDragFile(w)]);
    expect(files).toEqual([dragged, null]);
    expect(backend.prepareDrag).toHaveBeenCalledOnce();
  });

  it('reports a failure and gives nothing', async () => {
    const { w, backend, errors, controller } = setUp();
    backend.prepareDrag.mockRejectedValueOnce({ code: 'io', message: 'disk full' });
    expect(await prepareDragFile(w)).toBeNull();
    expect(errors()).toEqual([['io', 'disk full']]);
    expect(controller.busy).toBe(false);
  });

  it('hands animations to the animated drag in their own format, and videos under the progress box', async () => {
    const gif = setUp({ format: 'gif', path: '/p/loop.gif', fileName: 'loop.gif' }, [past]);
    await prepareDragFile(gif.w);
    expect(gif.backend.prepareAnimatedDrag).toHaveBeenCalledExactlyOnceWith('/p/loop.gif', [past], null, 'loop.gif');
    expect(gif.progress.run).not.toHaveBeenCalled();
    const video = setUp({ format: 'video', path: '/p/clip.mp4', fileName: 'clip.mp4' });
    await prepareDragFile(video.w);
    expect(video.progress.run).toHaveBeenCalledOnce();
    expect(video.progress.run.mock.calls[0][0]).toBe('Saving video…');
    expect(video.backend.prepareAnimatedDrag).toHaveBeenCalledExactlyOnceWith('/p/clip.mp4', [inside], null, 'clip.mp4');
    expect(video.backend.prepareDrag).not.toHaveBeenCalled();
  });

  it('knows a video by the media view when its poster carries the file format, and drags the file a turn made', async () => {
    const { w, controller, annotator, backend, progress } = setUp({ format: 'mp4', path: '/p/clip.mp4', fileName: 'clip.mp4' });
    const turned = { docId: 8, path: '/tmp/Lorvane/2/clip.mp4', fileName: 'clip.mp4', width: 80, height: 100, format: 'mp4', derived: true };
    controller.workspace.lendMediaKinds((path) => (path.endsWith('clip.mp4') ? 'video' : null));
    annotator.applyImageEdit(turned, null);
    await prepareDragFile(w);
    expect(progress.run.mock.calls.map((c) => c[0])).toEqual(['Saving video…']);
    expect(backend.prepareAnimatedDrag).toHaveBeenCalledExactlyOnceWith('/tmp/Lorvane/2/clip.mp4', [inside], null, 'clip.mp4');
  });

  it('drags a page of an open PDF out as the whole PDF, never as a picture', async () => {
    const page = '/tmp/Lorvane-pdf/1-ab/book p0001.png';
    const { w, backend, errors } = setUp({ format: 'png', path: page, fileName: 'book p0001.png' });
    const preparePdfDrag = vi.fn(async () => ({ path: '/tmp/drag/book.pdf', icon: '' }));
    Object.assign(backend, { preparePdfDrag });
    w.controller.pdfs.pages.set(page, { pdf: '/p/book.pdf', index: 0, scale: 2 });
    w.controller.pdfs.documents.set('/p/book.pdf', { pages: [page], out: null, proxy: {} as never });
    expect(await prepareDragFile(w)).toEqual({ path: '/tmp/drag/book.pdf', icon: '' });
    expect(preparePdfDrag.mock.calls[0]).toEqual(['/p/book.pdf', [expect.objectContaining({ index: 0, path: page, annotations: [inside] })], 'book.pdf']);
    expect(backend.prepareDrag).not.toHaveBeenCalled();
    expect(errors()).toEqual([]);
  });
});

const noMedia = { mediaKind: () => null };

describe('the drag label', () => {
  it.each([
    [{ format: 'png', path: '/p/a.jpeg' }, 'png', 'PNG'],
    [{ format: 'png', path: '/p/a.png' }, 'jpeg', 'JPG'],
    [{ format: 'png', path: '/p/a.png' }, 'webp', 'WEBP'],
    [{ format: 'png', path: '/p/a.png' }, 'tiff', 'TIFF'],
    [{ format: 'png', path: '/p/a.png' }, 'bmp', 'BMP'],
    [{ format: 'png', path: '/p/a.png' }, 'ora', 'ORA'],
    [{ format: 'pdf', path: '/p/book.pdf' }, 'jpeg', 'PDF'],
    [{ format: 'gif', path: '/p/loop.gif' }, 'jpeg', 'GIF'],
    [{ format: 'video', path: '/p/clip.Mp4' }, 'png', 'MP4'],
  ] as const)('%o in the drag format %s reads %s', (shown, format, label) => {
    expect(dragLabel(noMedia, shown, format)).toBe(label);
  });

  it('is null without a document', () => {
    expect(dragLabel(noMedia, null, 'png')).toBeNull();
  });
});
