import { describe, expect, it } from 'vitest';
import { fakeWindow } from './flowsFixture';
import { exportSnapshot } from './exportSnapshot';
import { estimateMeasure } from '../annotate/geometry/types';
import { sizeText, writePicture } from './pictureWrite';

describe('writing a picture', () => {
  it.each([
    [0, '1 KiB'], [511, '1 KiB'], [1536, '2 KiB'], [1_048_575, '1024 KiB'], [1_048_576, '1.0 MiB'], [5_400_000, '5.1 MiB'],
  ])('%s bytes read %s', (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  async function written(answer: unknown) {
    const w = fakeWindow();
    w.files.set('/home/me/a.png', { size: 1, modifiedMs: 1 });
    await w.controller.openPath('/home/me/a.png');
    w.calls.exportFlattened.mockResolvedValueOnce(answer as never);
    const snapshot = exportSnapshot({ docId: 1, width: 100, height: 80 }, [], null, true, estimateMeasure);
    expect(await writePicture(w.flows, snapshot, '/out/b.webp', { format: 'webp', lossless: true })).toBe(true);
    return w;
  }

  it('lists the warnings and unverified redactions under the path', async () => {
    const w = await written({ outPath: '/out/b.webp', bytes: 3_000_000, width: 12, height: 34, warnings: ['Font missing'], redactionsVerified: false });
    expect(w.toasts()).toEqual([['save', 'Saved 12×34 · 2.9 MiB', '/out/b.webp\nFont missing\nRedactions NOT verified']]);
  });

  it('survives an answer that is not the report it should be', async () => {
    const w = await written(null);
    expect(w.toasts()).toEqual([['save', 'Saved 100×80 · 1 KiB', '/out/b.webp']]);
    // The file is missing from the fake disk: the size falls back on the answer's count.
    expect(w.controller.workspace.lastExport('/home/me/a.png')).toEqual({ path: '/out/b.webp', size: 0, modifiedMs: null, options: { format: 'webp', lossless: true } });
  });
});
