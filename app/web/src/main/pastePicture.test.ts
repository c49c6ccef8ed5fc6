import { describe, expect, it, vi } from 'vitest';
import { Annotator } from '../annotate/editor/annotator';
import { estimateMeasure, type Annotation } from '../annotate/geometry/types';
import { paste } from './pastePicture';
import { WindowController, type WindowCalls } from './windowController';

const black = { r: 0, g: 0, b: 0, a: 255 };
const box: Annotation = { id: 'box', kind: 'rect', bounds: { x: 10, y: 10, width: 20, height: 20 }, stroke: { color: black, width: 2 } };
const picture = (docId: number) => ({ docId, path: `/p/${docId}.png`, fileName: `${docId}.png`, width: 100, height: 100 });

function setUp(clipboard: { text?: string | null; picture?: () => Promise<unknown> }, shown = true) {
  const controller = new WindowController(new Proxy({}, { get: () => async () => undefined }) as WindowCalls);
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined });
  if (shown) {
    controller.workspace.show(picture(1));
    annotator.restore({ present: { list: [], crop: null, image: null }, past: [], future: [], leftBehind: false }, picture(1));
  }
  const backend = {
    readClipboardText: vi.fn(async () => clipboard.text ?? null),
    clipboardImageLayer: vi.fn(async () => null),
    writeClipboardText: vi.fn(async () => undefined),
    pasteImage: vi.fn(clipboard.picture ?? (async () => null)),
  };
  const context = { annotator, backend, notifications: controller.notifications, reportError: vi.fn(), viewCentre: () => null };
  const run = () => paste(context, controller, backend as never);
  const toasts = () => controller.notifications.toasts.map((n) => [n.category, n.text, n.detail ?? null]);
  return { controller, annotator, backend, run, toasts };
}

describe('paste', () => {
  it('puts copied annotations into the shown picture and leaves the picture alone', async () => {
    const source = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined });
    source.restore({ present: { list: [box], crop: null, image: null }, past: [], future: [], leftBehind: false }, picture(1));
    source.select(['box']);
    const { annotator, backend, run } = setUp({ text: source.copySelection() });
    await run();
    expect(annotator.annotations.map((a) => a.kind)).toEqual(['rect']);
    expect(backend.pasteImage).not.toHaveBeenCalled();
  });

  it('replaces the shown picture with the clipboard\'s, and the toast\'s Undo brings it back', async () => {
    const { controller, run, toasts } = setUp({ text: 'plain words', picture: async () => picture(2) });
    await run();
    expect(controller.workspace.current?.docId).toBe(2);
    expect(toasts()).toEqual([['edit', 'Image replaced', 'Ctrl+Z to undo']]);
    controller.notifications.toasts[0].action!.run();
    expect(controller.workspace.current?.docId).toBe(1);
  });

  it('keeps a replacing picture that was worked on when the toast\'s Undo is pressed', async () => {
    const { controller, run } = setUp({ text: 'plain words', picture: async () => picture(2) });
    await run();
    controller.workspace.setHistory({ annotations: [], crop: null, editedDocId: null, undo: [{ editedDocId: null }], redo: [] });
    controller.notifications.toasts[0].action!.run();
    expect(controller.workspace.current?.docId).toBe(2);
  });

  it.each([
    ['a drag', (a: Annotator) => a.setDragging(true)],
    ['a text edit', (a: Annotator) => a.openNewText({ x: 5, y: 5 })],
  ])('does nothing during %s, neither into the picture nor replacing it', async (_, begin) => {
    const { controller, annotator, backend, run } = setUp({ text: 'plain words', picture: async () => picture(2) });
    begin(annotator);
    await run();
    expect(backend.pasteImage).not.toHaveBeenCalled();
    expect(controller.workspace.current?.docId).toBe(1);
  });

  it.each([
    ['an empty clipboard', true, async (): Promise<unknown> => null, [['clipboard', 'The clipboard has no image', null]], 1],
    ['a picture into an empty window', false, async (): Promise<unknown> => picture(2), [], 2],
    ['a failing core', true, async (): Promise<unknown> => Promise.reject(new Error('gone')), [['error', 'Paste failed', null]], 1],
  ] as const)('tells of %s', async (_, shown, pictureOnClipboard, expected, current) => {
    const { controller, run, toasts } = setUp({ picture: pictureOnClipboard }, shown);
    await run();
    expect(toasts()).toEqual(expected);
    expect(controller.workspace.current?.docId).toBe(current);
  });
});
