import { describe, expect, it, vi } from 'vitest';
import { historyOf } from '../annotate/editor/history';
import type { Annotation } from '../annotate/geometry/types';
import { arrow, editWindow as setUp, result } from './editToolsFixture';

describe('running one edit', () => {
  it('replaces the picture as one undoable step, carrying the annotations, without a notice when the core has none', async () => {
    const { annotator, tools, calls, registerDerived, notices, answerWith } = setUp();
    const done = tools.runOp({ op: 'rotate', quarterTurns: 1 });
    await vi.waitFor(() => expect(calls.editImage).toHaveBeenCalledWith(1, { op: 'rotate', quarterTurns: 1 }, null, null));
    expect(tools.running).toBe(true);
    await answerWith(result(2, 300, 400));
    expect(await done).toBe(true);
    expect(annotator.displayDoc?.docId).toBe(2);
    expect(annotator.annotations[0]).toMatchObject({ start: { x: 280, y: 10 }, end: { x: 280, y: 50 } });
    expect(registerDerived).toHaveBeenCalledWith(2);
    expect(notices()).toEqual([]);
    annotator.undo();
    expect(annotator.displayDoc?.docId).toBe(1);
    expect(annotator.annotations).toEqual([arrow]);
  });

  it('tells of an upscale with an Undo that works only while the result is shown', async () => {
    const { annotator, tools, calls, notifications, notices, answerWith } = setUp();
    await vi.waitFor(() => expect(tools.capabilities).not.toBeNull());
    const done = tools.runOp({ op: 'upscale', factor: 2 });
    await vi.waitFor(() => expect(calls.editImage).toHaveBeenCalled());
    await answerWith(result(2, 800, 600, ['Sharpened', 'Denoised']));
    await done;
    expect(notices()).toEqual([['edit', 'Upscaled 2×', 'Sharpened · Denoised']]);
    notifications.toasts[0].action!.run();
    expect(annotator.displayDoc?.docId).toBe(1);
    notifications.toasts[0].action!.run();
    expect(notices().at(-1)).toEqual(['edit', 'Nothing to undo: the image changed since', null]);
  });

  it('tells the viewer of the coming picture while the progress box still shows and the old picture is in place', async () => {
    const { tools, calls, expectPicture, answerWith } = setUp();
    const done = tools.runOp({ op: 'rotate', quarterTurns: 1 });
    await vi.waitFor(() => expect(calls.editImage).toHaveBeenCalled());
    await answerWith(result(2, 300, 400));
    expect(await done).toBe(true);
    expect(expectPicture.mock.results.map((r) => r.value)).toEqual([{ picture: result(2, 300, 400).summary, shown: 1, progress: true }]);
  });

  it.each([
    ['cancelled at 99 %', (w: ReturnType<typeof setUp>) => w.tools.cancel()],
    ['made for a picture no longer shown', (w: ReturnType<typeof setUp>) => w.annotator.restore(historyOf({ list: [], crop: null, image: null }), { docId: 7, width: 10, height: 10 })],
  ])('does not tell the viewer of a result %s', async (_, meanwhile) => {
    const w = setUp();
    const done = w.tools.runOp({ op: 'flip', axis: 'vertical' });
    await vi.waitFor(() => expect(w.calls.editImage).toHaveBeenCalled());
    meanwhile(w);
    await w.answerWith(result(5, 400, 300));
    expect(await done).toBe(false);
    expect(w.expectPicture).not.toHaveBeenCalled();
    expect(w.calls.closeImage).toHaveBeenCalledWith(5);
  });

  it('closes a result that comes back for a picture that changed meanwhile, even when the first one is back', async () => {
    const { annotator, tools, calls, notices, answerWith } = setUp();
    const done = tools.runOp({ op: 'flip', axis: 'vertical' });
    await vi.waitFor(() => expect(calls.editImage).toHaveBeenCalled());
    const history = annotator.snapshot();
    annotator.restore(historyOf({ list: [], crop: null, image: null }), { docId: 7, width: 10, height: 10 });
    annotator.restore(history, { docId: 1, width: 400, height: 300 });
    await answerWith(result(5, 400, 300));
    expect(await done).toBe(false);
    expect(calls.closeImage).toHaveBeenCalledWith(5);
    expect(annotator.displayDoc?.docId).toBe(1);
    expect(annotator.canUndo).toBe(false);
    expect(notices()).toEqual([['edit', 'Edit discarded: the image changed', null]]);
  });

  it('discards a result that arrives after the editor went away', async () => {
    const { annotator, tools, calls, stop, answerWith } = setUp();
    const done = tools.runOp({ op: 'flip', axis: 'horizontal' });
    await vi.waitFor(() => expect(calls.editImage).toHaveBeenCalled());
    stop();
    await answerWith(result(5, 400, 300));
    expect(await done).toBe(false);
    expect(calls.closeImage).toHaveBeenCalledWith(5);
    expect(annotator.displayDoc?.docId).toBe(1);
  });

  it('keeps to the cancel pressed at 99 % even when the core finished the edit, and says so once', async () => {
    const { annotator, tools, calls, progress, progressCalls, notices, answerWith, report } = setUp();
    const done = tools.runOp({ op: 'resize', width: 200, height: 150 });
    await vi.waitFor(() => expect(calls.editImage).toHaveBeenCalled());
    report({ fraction: 0.99, stage: 'Finishing' });
    expect(progress.shown).toEqual({ label: 'Resizing…', stage: 'Finishing', fraction: 0.99 });
    tools.cancel();
    expect(progressCalls.cancelEdit).toHaveBeenCalledTimes(1);
    await answerWith(result(3, 200, 150));
    expect(await done).toBe(false);
    expect(calls.closeImage).toHaveBeenCalledWith(3);
    expect(annotator.displayDoc?.docId).toBe(1);
    expect(notices()).toEqual([['edit', 'Edit cancelled', null]]);
    expect(progress.shown).toBeNull();
  });

  it.each([
    [{ code: 'cancelled', message: 'cancelled' }, ['edit', 'Edit cancelled', null]],
    [{ code: 'io', message: 'the disk is full' }, ['error', 'Edit failed', 'the disk is full']],
    [null, ['error', 'Edit failed', 'the edit answered no picture']],
  ])('leaves the picture and its history as they were when the core answers %j', async (failure, notice) => {
    const { annotator, tools, calls, notices, answerWith } = setUp();
    const done = tools.runOp({ op: 'adjust', exposure: 5, temperature: 0, brightness: 0, contrast: 0, saturation: 0 });
    await vi.waitFor(() => expect(calls.editImage).toHaveBeenCalled());
    // One edit at a time: a second one ends at once.
    expect(await tools.runOp({ op: 'clear' })).toBe(false);
    expect(calls.editImage).toHaveBeenCalledTimes(1);
    await answerWith(failure === null ? null : Promise.reject(failure));
    expect(await done).toBe(false);
    expect(annotator.displayDoc?.docId).toBe(1);
    expect(annotator.canUndo).toBe(false);
    expect(notices()).toEqual([notice]);
  });

  it('refuses before it starts an edit whose result would pass the pixel limit', async () => {
    const { tools, calls, notices } = setUp({ docId: 1, width: 10000, height: 8000 });
    await vi.waitFor(() => expect(tools.capabilities).not.toBeNull());
    expect(tools.disabledReason('upscale4')).toBe('The result would exceed the 268 MP limit');
    expect(await tools.runOp({ op: 'upscale', factor: 4 })).toBe(false);
    tools.run('upscale4');
    expect(calls.editImage).not.toHaveBeenCalled();
    expect(notices()).toEqual([['error', 'Edit failed', 'The result (40000×32000) exceeds the 268 MP limit']]);
  });

  it('limits an edit to the pixel selection, keeping it and adding the given layer in the same step', async () => {
    const { annotator, tools, calls, answerWith } = setUp();
    annotator.setPixelSelection({ x: 10, y: 10, width: 50, height: 40 }, 'ellipse');
    const layer: Annotation = { id: 'l', kind: 'image', bounds: { x: 10, y: 10, width: 50, height: 40 }, src: 'data:image/png;base64,' };
    const done = tools.runOp({ op: 'clear' }, { region: { x: 10, y: 10, width: 50, height: 40 }, shape: 'ellipse', add: [layer] });
    await vi.waitFor(() => expect(calls.editImage).toHaveBeenCalledWith(1, { op: 'clear' }, { x: 10, y: 10, width: 50, height: 40 }, 'ellipse'));
    await answerWith(result(4, 400, 300));
    expect(await done).toBe(true);
    expect(annotator.annotations.map((a) => a.id)).toEqual(['a', 'l']);
    expect(annotator.annotations[0]).toEqual(arrow);
    expect(annotator.selectedIds).toEqual(['l']);
    expect(annotator.pixelSelection).toEqual({ x: 10, y: 10, width: 50, height: 40 });
    annotator.undo();
    expect(annotator.annotations).toEqual([arrow]);
    expect(annotator.pixelSelection).toBeNull();
  });
});

describe('a PDF page\'s retyped lines', () => {
  const paper = { r: 250, g: 248, b: 240, a: 255 };
  const box = { x: 100, y: 40, width: 120, height: 24 };
  const retyped: Annotation = {
    id: 'r', kind: 'text', position: { x: 102, y: 44 }, content: 'New', size: 20, color: { r: 0, g: 0, b: 0, a: 255 }, outline: { r: 0, g: 0, b: 0, a: 0 },
    line: { box, baseline: 60, text: 'Old', family: 'serif', bold: false, weight: 400, italic: false, tracking: 0, paper },
  };

  it('become paper and plain text that turn with the picture, in the edit\'s one undoable step', async () => {
    const { annotator, tools, calls, answerWith } = setUp();
    annotator.restore(historyOf({ list: [arrow, retyped], crop: null, image: null }), { docId: 1, width: 400, height: 300 });
    const done = tools.rotate(1);
    await vi.waitFor(() => expect(calls.editImage).toHaveBeenCalled());
    await answerWith(result(2, 300, 400));
    expect(await done).toBe(true);
    const [, cover, text] = annotator.annotations;
    expect(cover).toEqual({ id: 'r-paper', kind: 'rect', bounds: { x: 236, y: 100, width: 24, height: 120 }, stroke: null, fill: paper, cornerRadius: 0 });
    expect(text).toMatchObject({ id: 'r', kind: 'text', content: 'New', outline: { a: 0 } });
    expect(text).not.toHaveProperty('line');
    annotator.undo();
    expect(annotator.annotations).toEqual([arrow, retyped]);
  });
});

describe('the commands', () => {
  it('replace the picture with a chosen one, scaling the annotations, and say so when it is the same or cannot be read', async () => {
    const { annotator, tools, calls, registerDerived, notices, progress, progressCalls } = setUp();
    let choose: (path: string) => void = () => undefined;
    calls.pickFile.mockImplementation((() => new Promise<string>((done) => (choose = done))) as never);
    calls.openImage.mockResolvedValue({ docId: 1, width: 400, height: 300 } as never);
    const replaced = tools.replace();
    // Opening cannot be stopped: no Cancel, and Escape asks the core for nothing.
    await vi.waitFor(() => expect(progress.shown).toEqual({ label: 'Opening image…', fixed: true, fraction: null }));
    tools.cancel();
    expect(progressCalls.cancelEdit).not.toHaveBeenCalled();
    choose('/b.png');
    await replaced;
    calls.pickFile.mockResolvedValue('/b.png' as never);
    expect(notices()).toEqual([['edit', 'Already showing this image', null]]);
    calls.openImage.mockResolvedValue({ docId: 6, width: 800, height: 900 } as never);
    await tools.replace();
    expect(annotator.displayDoc?.docId).toBe(6);
    // min(800 / 400, 900 / 300) = 2, about the origin.
    expect(annotator.annotations[0]).toMatchObject({ start: { x: 20, y: 40 }, end: { x: 100, y: 40 } });
    expect(registerDerived).toHaveBeenCalledWith(6);
    calls.openImage.mockRejectedValue({ code: 'decode_failed', message: 'not a picture' } as never);
    await tools.replace();
    calls.pickFile.mockResolvedValue(null as never);
    await tools.replace();
    expect(notices().slice(1)).toEqual([['error', 'Replace failed', 'not a picture']]);
    expect(annotator.displayDoc?.docId).toBe(6);
    expect(tools.running).toBe(false);
  });

  it('turn by a trackpad angle: a quarter for 90°, an angle with the canvas grown otherwise', async () => {
    const { tools, calls, answerWith } = setUp();
    void tools.rotateBy(90, 'expand');
    await vi.waitFor(() => expect(calls.editImage).toHaveBeenLastCalledWith(1, { op: 'rotate', quarterTurns: 1 }, null, null));
    await answerWith(result(2, 300, 400));
    void tools.rotateBy(-30, 'expand');
    await vi.waitFor(() => expect(calls.editImage).toHaveBeenLastCalledWith(2, { op: 'rotateAngle', degrees: -30, fill: 'expand' }, null, null));
    await answerWith(result(3, 460, 500));
    expect(await tools.rotateBy(360, 'expand')).toBe(false);
    expect(calls.editImage).toHaveBeenCalledTimes(2);
  });

  it('open a mode with its values reset, close it on a change of picture, and apply it through one edit', async () => {
    const { annotator, tools, calls, answerWith } = setUp();
    tools.run('rotateAngle');
    expect(tools.mode).toEqual({ kind: 'rotateAngle', entry: 0, fill: 'crop' });
    tools.setMode({ kind: 'rotateAngle', entry: 12, fill: 'expand' });
    expect(tools.preview).toEqual({ adjust: null, rotation: 12 });
    annotator.restore(historyOf({ list: [], crop: null, image: null }), { docId: 8, width: 10, height: 10 });
    expect(tools.mode).toBeNull();
    tools.run('rotateAngle');
    expect(tools.mode).toEqual({ kind: 'rotateAngle', entry: 0, fill: 'crop' });
    tools.setMode({ kind: 'rotateAngle', entry: -3, fill: 'crop' });
    tools.applyMode();
    await vi.waitFor(() => expect(calls.editImage).toHaveBeenCalledWith(8, { op: 'rotateAngle', degrees: -3, fill: 'crop' }, null, null));
    await answerWith(result(9, 9, 9));
    expect(tools.mode).toBeNull();
  });

  it('take straighten corners the core found, unless the user moved one first', async () => {
    const { tools, calls } = setUp();
    const found = [{ x: 1, y: 2 }, { x: 390, y: 3 }, { x: 380, y: 290 }, { x: 5, y: 280 }];
    calls.detectDocument.mockResolvedValue({ quad: found, confidence: 0.9 } as never);
    tools.run('straighten');
    await vi.waitFor(() => expect(tools.mode).toMatchObject({ quad: found, detecting: false }));
    calls.detectDocument.mockResolvedValue({ quad: found.map((p) => ({ x: p.x + 1, y: p.y })), confidence: 0.9 } as never);
    tools.closeMode();
    tools.run('straighten');
    tools.setMode({ ...(tools.mode as Extract<typeof tools.mode, { kind: 'straighten' }>), moved: true });
    await vi.waitFor(() => expect(tools.mode).toMatchObject({ detecting: false }));
    expect(tools.mode).toMatchObject({ quad: [{ x: 20, y: 15 }, { x: 380, y: 15 }, { x: 380, y: 285 }, { x: 20, y: 285 }] });
  });
});
