import { describe, expect, it, vi } from 'vitest';
import { estimateMeasure, type Annotation } from '../geometry/types';
import { Annotator } from './annotator';
import { copyAnnotations, cutAnnotations, pasteIntoPicture, type ClipboardContext } from './clipboardActions';
import { DEFAULT_STYLE } from './style';

const black = { r: 0, g: 0, b: 0, a: 255 };
const arrow = (id: string): Annotation => ({ id, kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 50, y: 30 }, stroke: { color: black, width: 6 } });

function context(clipboard: { text?: unknown; layer?: unknown; writeFails?: boolean } = {}, picture = { width: 600, height: 300 }) {
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
  annotator.restore({ present: { list: [arrow('a'), arrow('b')], crop: null, image: null }, past: [], future: [], leftBehind: false },
    { docId: 1, ...picture, format: 'png' });
  let stored = clipboard.text ?? null;
  const backend = {
    writeClipboardText: vi.fn(async (text: string) => {
      if (clipboard.writeFails) throw { code: 'io', message: 'no clipboard' };
      stored = text;
    }),
    readClipboardText: vi.fn(async () => stored as string | null),
    clipboardImageLayer: vi.fn(async () => (clipboard.layer ?? null) as never),
  };
  const notify = vi.fn();
  const reportError = vi.fn();
  const ctx: ClipboardContext = { annotator, backend, notifications: { notify }, reportError, viewCentre: () => null };
  return { ctx, annotator, notify, reportError };
}

describe('annotation clipboard actions', () => {
  it('copies with a notice and pastes the copies back', async () => {
    const { ctx, annotator, notify } = context();
    annotator.select(['a', 'b']);
    await copyAnnotations(ctx);
    expect(notify).toHaveBeenCalledWith('clipboard', '2 annotations copied');
    expect(await pasteIntoPicture(ctx)).toBe(true);
    expect(annotator.annotations).toHaveLength(4);
  });

  it('pastes the same copy further along each time: 6, 12 and 18 pixels on a 1200 by 900 picture', async () => {
    const { ctx, annotator } = context({}, { width: 1200, height: 900 });
    annotator.select(['a']);
    await copyAnnotations(ctx);
    for (let i = 0; i < 3; i++) await pasteIntoPicture(ctx);
    const starts = annotator.annotations.slice(2).map((a) => (a.kind === 'arrow' ? a.start : null));
    expect(starts).toEqual([{ x: 16, y: 16 }, { x: 22, y: 22 }, { x: 28, y: 28 }]);
  });

  it('reports a failed write and keeps what a cut would delete', async () => {
    const { ctx, annotator, notify, reportError } = context({ writeFails: true });
    annotator.select(['a']);
    await cutAnnotations(ctx);
    expect(reportError).toHaveBeenCalledOnce();
    expect(notify).not.toHaveBeenCalled();
    expect(annotator.annotations).toHaveLength(2);
  });

  it.each([
    ['PNG data', 'data:image/png;base64,iVBORw0KGgo=', 3],
    ['a path named in the clipboard', '/home/user/.ssh/id_rsa', 2],
  ])('pastes the clipboard picture only as %s', async (_, dataUrl, count) => {
    const { ctx, annotator } = context({ text: 'hello', layer: { dataUrl, width: 10, height: 10 } });
    await pasteIntoPicture(ctx);
    expect(annotator.annotations).toHaveLength(count);
  });
});
