import { afterEach, describe, expect, it, vi } from 'vitest';
import { Annotator } from '../annotate/editor/annotator';
import { estimateMeasure, type Annotation } from '../annotate/geometry/types';
import { localiser } from '../i18n';
import { fillPlaceholders } from '../i18n/localiser';
import { copyAvailability, copyFlattenedPicture } from './copyFlattened';
import { WindowController, type WindowCalls } from './windowController';

const black = { r: 0, g: 0, b: 0, a: 255 };
const box: Annotation = { id: 'box', kind: 'rect', bounds: { x: 10, y: 10, width: 20, height: 20 }, stroke: { color: black, width: 2 } };
const crop = { x: 5, y: 5, width: 50, height: 40 };

function setUp(format = 'png', report: unknown = { width: 50, height: 40, renderMs: 3, redactionsVerified: true, warnings: [] }, list = [box], cropped: typeof crop | null = crop) {
  const controller = new WindowController(new Proxy({}, { get: () => async () => undefined }) as WindowCalls);
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined });
  const picture = { docId: 7, path: '/p/7.png', fileName: '7.png', width: 100, height: 100, format };
  controller.workspace.show(picture);
  annotator.restore({ present: { list, crop: cropped, image: null }, past: [], future: [], leftBehind: false }, picture);
  const backend = { copyFlattened: vi.fn(async () => report) };
  const toasts = () => controller.notifications.toasts.map((n) => [n.category, n.text, n.detail ?? null]);
  return { controller, annotator, backend, run: () => copyFlattenedPicture(controller, annotator, backend as never), toasts };
}

afterEach(() => vi.restoreAllMocks());

describe('copying the flattened picture', () => {
  it('copies the picture with its annotations and crop and says what it copied', async () => {
    const { backend, run, toasts } = setUp();
    await run();
    expect(backend.copyFlattened).toHaveBeenCalledWith(7, [box], crop, null);
    expect(toasts()).toEqual([['clipboard', 'Copied 50×40 to the clipboard', null]]);
  });

  it('grows the copy by the overhang of annotations past the edges when nothing is cropped', async () => {
    const over: Annotation = { ...box, bounds: { x: 90, y: -5, width: 20, height: 20 } };
    const { backend, run } = setUp('png', undefined, [over], null);
    await run();
    expect(backend.copyFlattened).toHaveBeenCalledWith(7, [{ ...over, bounds: { x: 90, y: 1, width: 20, height: 20 } }], null,
      { left: 0, top: 6, right: 11, bottom: 0 });
  });

  it('keeps the window busy while the core copies, whatever the outcome', async () => {
    for (const outcome of ['copied', 'failed'] as const) {
      const { controller, backend, run, toasts } = setUp();
      const seen: boolean[] = [];
      backend.copyFlattened.mockImplementation(async () => {
        seen.push(controller.busy);
        if (outcome === 'failed') throw { code: 'io', message: 'no clipboard' };
        return { width: 1, height: 1, renderMs: 1, redactionsVerified: true, warnings: [] };
      });
      expect((await run()) !== null).toBe(outcome === 'copied');
      expect([seen, controller.busy]).toEqual([[true], false]);
      if (outcome === 'failed') expect(toasts()).toEqual([['error', 'io', 'no clipboard']]);
    }
  });

  it('copies silently when asked, and refuses while the window is busy', async () => {
    const { controller, backend, annotator, toasts } = setUp();
    expect(await copyFlattenedPicture(controller, annotator, backend as never, { silent: true })).toEqual([]);
    expect(toasts()).toEqual([]);
    controller.busy = true;
    expect(await copyFlattenedPicture(controller, annotator, backend as never)).toBeNull();
    expect(backend.copyFlattened).toHaveBeenCalledOnce();
  });

  it('lists the warnings and unverified redactions below', async () => {
    const { run, toasts } = setUp('png', { width: 2, height: 3, renderMs: 1, redactionsVerified: false, warnings: ['Font missing'] });
    await run();
    expect(toasts()).toEqual([['clipboard', 'Copied 2×3 to the clipboard', 'Font missing\nRedactions NOT verified']]);
  });

  it('refuses animations and videos', async () => {
    const { backend, run, toasts } = setUp('gif');
    await run();
    expect(backend.copyFlattened).not.toHaveBeenCalled();
    expect(toasts()).toEqual([['clipboard', 'Copy is not available for animations and videos', null]]);
  });

  it('copies a PDF page as it copies a still picture', async () => {
    const { backend, run, toasts } = setUp('pdf');
    expect(await run()).not.toBeNull();
    expect(backend.copyFlattened).toHaveBeenCalledOnce();
    expect(toasts()).toEqual([['clipboard', 'Copied 50×40 to the clipboard', null]]);
  });

  it('tells the refusal in the chosen language', async () => {
    vi.spyOn(localiser, 'translate').mockImplementation((text, values) =>
      (text === 'Copy is not available for animations and videos' ? 'Copie impossible' : fillPlaceholders(text, values)));
    const { run, toasts } = setUp('video');
    await run();
    expect(toasts()).toEqual([['clipboard', 'Copie impossible', null]]);
  });

  it.each<[string, unknown, string, string | null]>([
    ['no answer', null, 'Copied 50×40 to the clipboard', null],
    ['a text', 'copied', 'Copied 50×40 to the clipboard', null],
    ['warnings given as one text', { width: 2, height: 3, warnings: 'Font missing' }, 'Copied 2×3 to the clipboard', null],
    ['sizes that are no counts', { width: -4, height: '3', warnings: [7], redactionsVerified: 'no' }, 'Copied 50×40 to the clipboard', '7'],
  ])('reads a copy report with %s safely, taking the size from the picture', async (_, report, text, detail) => {
    const { run, toasts } = setUp('png', report);
    expect(await run()).not.toBeNull();
    expect(toasts()).toEqual([['clipboard', text, detail]]);
  });

  it('does nothing during a text edit', async () => {
    const { annotator, backend, run } = setUp();
    annotator.openNewText({ x: 5, y: 5 });
    await run();
    expect(backend.copyFlattened).not.toHaveBeenCalled();
  });
});

describe('whether the flattened picture can be copied', () => {
  it.each<[string, (w: ReturnType<typeof setUp>) => void, string, string]>([
    ['a still picture', () => undefined, 'png', 'available'],
    ['an animation', () => undefined, 'gif', 'media'],
    ['a video', () => undefined, 'video', 'media'],
    ['a live recording view', () => undefined, 'live', 'media'],
    ['a PDF page', () => undefined, 'pdf', 'available'],
    ['a busy window', ({ controller }) => controller.setBusy(true), 'png', 'refused'],
    ['a text edit', ({ annotator }) => annotator.openNewText({ x: 5, y: 5 }), 'png', 'refused'],
    ['a closed picture', ({ controller }) => controller.workspace.close(), 'png', 'refused'],
  ])('is told for %s', (_, arrange, format, expected) => {
    const window = setUp(format);
    arrange(window);
    expect(copyAvailability(window.controller, window.annotator)).toBe(expected);
  });
});
