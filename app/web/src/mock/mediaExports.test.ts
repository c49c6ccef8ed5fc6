import { describe, expect, it } from 'vitest';
import type { Annotation } from '../backend/records';
import type { EditProgress } from '../backend/records';
import { dragFileName } from './mediaExports';
import { SAMPLE_ANIMATION, SAMPLE_VIDEO } from './samples';
import { testMock } from './testing';

const arrow = { id: 'a', kind: 'arrow', start: { x: 1, y: 1 }, end: { x: 9, y: 9 }, stroke: { color: { r: 0, g: 0, b: 0, a: 255 }, width: 2 } } as unknown as Annotation;
const folderOf = (path: string) => path.slice(0, path.lastIndexOf('/'));

describe('annotated export of animations and videos', () => {
  it('saves a video with "Saving video" progress ending at 1, and an animation without progress', async () => {
    const { backend } = testMock();
    const seen: EditProgress[] = [];
    await backend.onEditProgress((p) => seen.push(p));
    await expect(backend.exportAnimated(SAMPLE_VIDEO, [arrow], null, '/out/clip.mp4')).resolves.toBeUndefined();
    expect([...new Set(seen.map((p) => p.stage))]).toEqual(['Saving video']);
    expect([seen[0].fraction, seen.at(-1)!.fraction]).toEqual([0, 1]);
    seen.length = 0;
    await backend.exportAnimated(SAMPLE_ANIMATION, [arrow], null, '/out/loop.gif');
    expect(seen).toEqual([]);
  });

  it('cancels a video with "saving was cancelled", refuses a second one as busy, and lets animations run beside it', async () => {
    const { backend } = testMock();
    const first = backend.exportAnimated(SAMPLE_VIDEO, [arrow], null, '/out/a.mp4');
    await expect(backend.exportAnimated(SAMPLE_VIDEO, [], null, '/out/b.mp4')).rejects.toEqual({ code: 'busy', message: 'another edit is still running' });
    await expect(backend.exportAnimated(SAMPLE_ANIMATION, [arrow], null, '/out/c.gif')).resolves.toBeUndefined();
    await backend.cancelEdit();
    await expect(first).rejects.toEqual({ code: 'cancelled', message: 'saving was cancelled' });
  });

  it('fails a crop lying outside the frame before anything starts', async () => {
    const { backend } = testMock();
    await expect(backend.exportAnimated(SAMPLE_ANIMATION, [], { x: 0, y: 90_000, width: 10, height: 10 }, '/out/x.gif'))
      .rejects.toEqual({ code: 'io', message: 'encode failed: crop is empty or outside the image' });
  });
});

describe('media drag-out', () => {
  it.each([
    ['clip.mp4', 'clip.mp4'], ['/a/b/clip.mp4', 'clip.mp4'], ['', 'animation.gif'], ['.hidden.gif', 'animation.gif'], ['/', 'animation.gif'], [null, 'animation.gif'],
  ])('names the dragged file %o as %s', (asked, name) => {
    expect(dragFileName(asked)).toBe(name);
  });

  it('reuses an unchanged annotated drag, makes a new one when anything changes, and keeps the newest four', async () => {
    const { backend } = testMock();
    const drag = (name: string, annotations: Annotation[] = [arrow]) => backend.prepareAnimatedDrag(SAMPLE_ANIMATION, annotations, null, name);
    const first = await drag('loop.gif');
    expect(first).toEqual({ path: `${folderOf(first.path)}/loop.gif`, icon: `${folderOf(first.path)}/.drag-preview.png` });
    expect(await drag('loop.gif')).toEqual(first);
    expect((await drag('loop.gif', [])).path).not.toBe(first.path);
    for (const name of ['b.gif', 'c.gif', 'd.gif']) await drag(name);
    expect((await drag('loop.gif')).path).not.toBe(first.path);
  });

  it('drags an unturned file itself and a turned one as a copy bearing its name, each with a preview in a new folder', async () => {
    const { backend } = testMock();
    const plain = await backend.prepareMediaDrag('/home/me/Trip.webm', { rotate: 0, flip: false });
    const turned = await backend.prepareMediaDrag('/home/me/Trip.webm', { rotate: 90, flip: false });
    expect(plain.path).toBe('/home/me/Trip.webm');
    expect(turned.path).toBe(`${folderOf(turned.icon)}/Trip.webm`);
    expect([plain.icon, turned.icon].map((icon) => icon.split('/').pop())).toEqual(['.drag-preview.png', '.drag-preview.png']);
    expect(folderOf(plain.icon)).not.toBe(folderOf(turned.icon));
  });
});
