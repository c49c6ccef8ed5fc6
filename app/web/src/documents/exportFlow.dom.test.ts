import { afterEach, describe, expect, it } from 'vitest';
import type { Annotation } from '../annotate/geometry/types';
import type { SendTarget, SheetAnswer } from './exportSheet';
import { exportSheetFlow } from './exportFlow';
import { fakeWindow } from './flowsFixture';

const red = { r: 255, g: 0, b: 0, a: 255 };
const outside: Annotation = { id: 'a1', kind: 'arrow', start: { x: -10, y: 10 }, end: { x: 50, y: 40 }, stroke: { color: red, width: 0 }, head: false };
const png: SheetAnswer = { format: 'png', quality: 40, lossless: false, compress: false };
const target = (id: string, group: SendTarget['group'], label: string): SendTarget =>
  ({ id, group, label, icon: null, tint: '#111111', monogram: 'X', hint: null, disabled: null });

afterEach(() => localStorage.clear());

async function openShot(path = '/home/me/shot.png', prefs = {}) {
  const w = fakeWindow({ prefs });
  w.files.set(path, { size: 700, modifiedMs: 1 });
  await w.controller.openPath(path);
  w.annotator.add(outside);
  return w;
}

const exported = (w: ReturnType<typeof fakeWindow>) => w.calls.exportFlattened.mock.calls.map((c) => [c[2], c[4]]);

describe('the export sheet flow', () => {
  it('asks the sheet with the grown size, the preferences and the extras', async () => {
    const w = await openShot('/home/me/shot.png', { 'export.format': 'jpeg', 'export.quality': 70 });
    await exportSheetFlow(w.flows);
    const [request] = w.sheetRequests;
    expect(request).toMatchObject({
      destination: { kind: 'picture' }, preferences: { format: 'jpeg', quality: 70, lossless: false, compress: false },
      recommended: 'png', advanced: false, width: 110, height: 80, cropped: false, transparent: true, annotated: true, oraSource: false,
    });
    expect(request.extras.map((e) => [e.id, e.label, e.note])).toEqual([
      ['lorvane', 'Lorvane document (.lorvane)', 'Keeps the picture and every annotation editable.'],
    ]);
    // The layered document holds an OpenRaster picture and the source file.
    expect(await request.extras[0].estimate!()).toBe(4096 + 700);
    expect(await request.estimate({ format: 'webp', quality: 55.5, lossless: false })).toBe(4096);
    expect(w.calls.estimateExport.mock.calls.at(-1)!.slice(3)).toEqual([{ format: 'webp', quality: 56, lossless: false }, { left: 10, top: 0, right: 0, bottom: 0 }]);
    expect(await request.targets).toEqual([]);
    expect(exported(w)).toEqual([]);
  });

  it('writes a JPEG at quality 90 when ".jpg" is typed while PNG is chosen', async () => {
    const w = await openShot();
    w.sheetAnswers.push(png);
    w.saveAnswers.push('/home/me/out.jpg');
    await exportSheetFlow(w.flows);
    expect(w.calls.pickSavePath.mock.calls).toEqual([['/home/me/shot.png', 'png']]);
    expect(exported(w)).toEqual([['/home/me/out.jpg', { format: 'jpeg', quality: 90 }]]);
    expect(w.calls.exportFlattened.mock.calls[0][5]).toEqual({ left: 10, top: 0, right: 0, bottom: 0 });
    expect(w.toasts()).toContainEqual(['save', 'Saved 100×80 · 2 KiB', '/home/me/out.jpg']);
  });

  it.each([['cancel', 0], ['replace', 1]])('asks before writing over the source; %s', async (answer, writes) => {
    const w = await openShot();
    w.sheetAnswers.push(png);
    w.saveAnswers.push('/home/me/shot');
    const flow = exportSheetFlow(w.flows);
    const asked = await w.answerNext(answer);
    await flow;
    expect(asked.title).toBe('Replace the original image?');
    expect(exported(w)).toHaveLength(writes);
  });

  it('writes nothing when the sheet is closed', async () => {
    const w = await openShot();
    await exportSheetFlow(w.flows);
    expect(w.calls.pickSavePath).not.toHaveBeenCalled();
    expect(exported(w)).toEqual([]);
  });

  it('explains a social share first, and Cancel copies and writes nothing', async () => {
    const w = await openShot();
    const site = target('social:bluesky', 'social', 'Bluesky');
    w.sheetAnswers.push({ ...png, send: site });
    const flow = exportSheetFlow(w.flows);
    const asked = await w.answerNext('cancel');
    await flow;
    expect([asked.title, asked.message]).toEqual(['Share on Bluesky', [
      'Lorvane cannot attach a picture to a web post by itself, so:', '1. The picture is copied to the clipboard.',
      '2. Bluesky opens in your browser.', '3. Click in the new post and press Ctrl+V to paste.', '4. Publish your post.',
    ].join('\n')]);
    expect(asked.buttons.map((b) => [b.label, b.kind ?? null])).toEqual([['Cancel', null], ['Copy and open Bluesky', 'primary']]);
    expect(w.send).not.toHaveBeenCalled();
    expect(exported(w)).toEqual([]);

    w.sheetAnswers.push({ ...png, send: site });
    const shared = exportSheetFlow(w.flows);
    await w.answerNext('share');
    await shared;
    expect(w.send.mock.calls).toEqual([[site, { ...png, send: site }]]);
  });

  it('hands copy and system targets to the send action and reports its failure', async () => {
    const w = await openShot();
    const copy = target('copy', 'copy', 'Copy');
    w.send.mockRejectedValueOnce({ code: 'io', message: 'no clipboard' });
    w.sheetAnswers.push({ ...png, send: copy });
    await exportSheetFlow(w.flows);
    expect(w.send.mock.calls).toEqual([[copy, { ...png, send: copy }]]);
    expect(w.controller.error).toEqual({ code: 'io', message: 'no clipboard' });
    expect(exported(w)).toEqual([]);
  });

  it('places the file in a chosen cloud folder', async () => {
    const w = await openShot();
    w.sheetAnswers.push({ ...png, format: 'webp', lossless: true, send: target('cloud:/home/me/Dropbox', 'cloud', 'Dropbox') });
    w.saveAnswers.push('/home/me/Dropbox/shot.webp');
    await exportSheetFlow(w.flows);
    expect(w.calls.pickSavePath.mock.calls).toEqual([['/home/me/Dropbox/shot.webp', 'webp']]);
    expect(exported(w)).toEqual([['/home/me/Dropbox/shot.webp', { format: 'webp', lossless: true }]]);
    expect(w.send).not.toHaveBeenCalled();
  });

  it('runs the layered save with a dialog for the "lorvane" choice, and nothing for it with a cloud folder', async () => {
    const w = await openShot();
    w.sheetAnswers.push({ ...png, extra: 'lorvane', send: target('cloud:/c', 'cloud', 'Cloud') });
    await exportSheetFlow(w.flows);
    expect(w.calls.pickDocumentSavePath).not.toHaveBeenCalled();
    w.sheetAnswers.push({ ...png, extra: 'lorvane' });
    w.documentAnswers.push('/home/me/shot.lorvane');
    await exportSheetFlow(w.flows);
    expect(w.calls.saveDocument.mock.calls.map((c) => c[4])).toEqual(['/home/me/shot.lorvane']);
    expect(exported(w)).toEqual([]);
  });

  it('offers the animation its own format, which writes the annotated animation', async () => {
    const w = fakeWindow();
    w.files.set('/home/me/loop.gif', { size: 12_345, modifiedMs: 1 });
    w.calls.openImage.mockResolvedValueOnce(w.summaryOf('/home/me/loop.gif'));
    await w.controller.openPath('/home/me/loop.gif');
    w.annotator.add(outside);
    w.sheetAnswers.push({ ...png, extra: 'animation' });
    w.saveAnswers.push('/home/me/loop-annotated.gif');
    await exportSheetFlow(w.flows);
    const [request] = w.sheetRequests;
    expect([request.destination, request.recommended, request.width]).toEqual([{ kind: 'animation', extension: 'gif' }, 'animation', 100]);
    expect(request.extras.map((e) => e.id)).toEqual(['animation', 'lorvane']);
    expect(await request.extras[0].estimate!()).toBe(12_345);
    expect(w.calls.pickMediaSavePath).toHaveBeenCalledExactlyOnceWith('/home/me/loop-annotated.gif', 'gif');
    // Frames keep their size: the arrow past the edge is not moved by any growth of the picture.
    expect(w.calls.exportAnimated).toHaveBeenCalledExactlyOnceWith('/home/me/loop.gif', [outside], null, '/home/me/loop-annotated.gif');
    expect([w.controller.error, w.dirty()]).toEqual([null, []]);
  });

  it('recommends JPEG for a photo in simple mode and starts the full sheet in advanced mode', async () => {
    localStorage.setItem('lv.advancedBar', '1');
    const w = fakeWindow();
    w.files.set('/home/me/photo.jpg', { size: 1, modifiedMs: 1 });
    await w.controller.openPath('/home/me/photo.jpg');
    await exportSheetFlow(w.flows);
    expect(w.sheetRequests[0]).toMatchObject({ recommended: 'jpeg', advanced: true, transparent: false, annotated: false, width: 100 });
  });

  it('counts an edited picture with alpha as transparent and recommends PNG for it', async () => {
    const w = fakeWindow();
    w.files.set('/home/me/photo.jpg', { size: 1, modifiedMs: 1 });
    await w.controller.openPath('/home/me/photo.jpg');
    const cutOut = { docId: 50, width: 100, height: 80, hasAlpha: true };
    w.annotator.restore({ present: { list: [], crop: null, image: cutOut }, past: [], future: [], leftBehind: false }, w.controller.workspace.current);
    await exportSheetFlow(w.flows);
    expect(w.sheetRequests[0]).toMatchObject({ recommended: 'png', transparent: true });
    await w.sheetRequests[0].estimate({ format: 'png' });
    expect(w.calls.estimateExport.mock.calls[0][0]).toBe(50);
  });
});
