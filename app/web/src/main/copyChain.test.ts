import { describe, expect, it, vi } from 'vitest';
import type { ClipboardContext } from '../annotate/editor/clipboardActions';
import { documentWindow } from '../documents/documentWindowFixture';
import { copyFromWindow } from './copyChain';

function setUp() {
  const window = documentWindow();
  const writeClipboardText = vi.fn(async (_: string) => undefined);
  const clipboard: ClipboardContext = {
    annotator: window.annotator, backend: { writeClipboardText, readClipboardText: vi.fn(), clipboardImageLayer: vi.fn() },
    notifications: window.controller.notifications, reportError: (caught) => window.controller.reportError(caught), viewCentre: () => null,
  };
  const copyPixels = vi.fn(async () => true);
  const copyWords = vi.fn(async () => true);
  let words = false;
  const copy = () => copyFromWindow(clipboard, window.controller, window.backend, { words: words ? copyWords : null, pixels: copyPixels });
  return { ...window, writeClipboardText, copy, copyPixels, copyWords, selectWords: () => (words = true) };
}

describe('the copy chain', () => {
  it('copies the selected annotations rather than the picture', async () => {
    const { annotator, copy, writeClipboardText, calls, toasts } = setUp();
    annotator.select(['in']);
    await copy();
    expect(writeClipboardText.mock.calls[0][0].split('\n')[0]).toBe('application/x-lorvane-annotations;v=1');
    expect(calls).toEqual([]);
    expect(toasts()).toEqual([['clipboard', 'Annotation copied', null]]);
  });

  it('copies the selected pixels when no annotation is selected, and the annotations when one is', async () => {
    const { annotator, copy, copyPixels, calls } = setUp();
    annotator.setPixelSelection({ x: 1, y: 2, width: 30, height: 20 }, 'rect');
    await copy();
    expect(copyPixels).toHaveBeenCalledTimes(1);
    annotator.select(['in']);
    await copy();
    expect(copyPixels).toHaveBeenCalledTimes(1);
    expect(calls).toEqual([]);
  });

  it('copies the selected recognised words ahead of annotations and pixels', async () => {
    const { annotator, copy, copyPixels, copyWords, selectWords, writeClipboardText } = setUp();
    annotator.setPixelSelection({ x: 1, y: 2, width: 30, height: 20 }, 'rect');
    annotator.select(['in']);
    selectWords();
    await copy();
    expect(copyWords).toHaveBeenCalledTimes(1);
    expect(copyPixels).not.toHaveBeenCalled();
    expect(writeClipboardText).not.toHaveBeenCalled();
  });

  it('copies the flattened picture without a selection', async () => {
    const { copy, copyPixels, writeClipboardText, calls, toasts } = setUp();
    await copy();
    expect(copyPixels).not.toHaveBeenCalled();
    expect(writeClipboardText).not.toHaveBeenCalled();
    expect(calls).toEqual(['copyFlattened']);
    expect(toasts()).toEqual([['clipboard', 'Copied 100×80 to the clipboard', null]]);
  });
});
