import { describe, expect, it, vi } from 'vitest';
import type { Json } from '../backend/records';
import { WindowController, type WindowCalls } from '../main/windowController';
import { MediaWindow, type MediaCalls } from './mediaWindow';

const PROBES: Record<string, Json> = {
  'webm': { kind: 'video', format: 'webm', save: 'ffmpeg' },
  'mp4': { kind: 'video', format: 'mp4', save: 'matrix' },
  'gif': { kind: 'animated', format: 'gif', save: 'frames' },
  'avif': { kind: 'still', format: 'avif', save: null },
};

const never = () => new Promise<never>(() => undefined);

function mediaCalls(over: Partial<MediaCalls> = {}) {
  return {
    probeMedia: vi.fn(async (path: string) => PROBES[path.split('.').pop()!] ?? null),
    openMedia: vi.fn(async (path: string) => ({ path, fileName: path.split('/').pop()!, kind: String((PROBES[path.split('.').pop()!] as { kind: string }).kind), url: `http://127.0.0.1:1/t/0/${path}` })),
    loadAnimation: vi.fn(never),
    fetchFrame: vi.fn(never),
    ...over,
  } as unknown as MediaCalls & Record<keyof MediaCalls, ReturnType<typeof vi.fn>>;
}

function windowWith(media: MediaWindow, canonical = (path: string) => path) {
  const calls = {
    openImage: vi.fn(async (path: string) => ({ docId: 1, path: canonical(path), fileName: 'f', width: 10, height: 10 })),
    listFolder: vi.fn(async (path: string) => ({ listingId: 1, folder: '/m', entries: [{ path, name: 'f', size: 1, modifiedMs: 0 }], selectedIndex: 0 })),
    preloadImages: vi.fn(async () => undefined),
    closeImage: vi.fn(async () => undefined),
    setWindowDirty: vi.fn(async () => undefined),
    recentAdd: vi.fn(async () => undefined),
  };
  const controller = new WindowController(calls as unknown as WindowCalls);
  controller.attachMedia(media);
  return { calls, controller };
}

describe('opening media', () => {
  it.each(['/m/clip.webm', '/m/still.avif'])('shows %s in the plain media view without opening it as a picture', async (path) => {
    const media = new MediaWindow(mediaCalls());
    const { calls, controller } = windowWith(media);
    await controller.openPath(path);
    expect(calls.openImage).not.toHaveBeenCalled();
    expect(media.plain).toMatchObject({ info: { path }, display: { transform: { rotate: 0, flip: false }, angle: 0, undo: [] }, natural: null });
    expect(controller.busy).toBe(false);
    expect(controller.workspace.browsing.index).toBe(0);
  });

  it('prepares an animation\'s player before opening it as a picture, and files it under the core\'s path too', async () => {
    const backend = mediaCalls();
    const media = new MediaWindow(backend);
    const { calls, controller } = windowWith(media, (path) => path.replace('/link/', '/real/'));
    await controller.openPath('/link/a.gif');
    expect(backend.loadAnimation).toHaveBeenCalledWith('/link/a.gif');
    expect(calls.openImage).toHaveBeenCalledWith('/link/a.gif');
    expect(media.players.get('/real/a.gif')).toBe(media.players.get('/link/a.gif'));
    expect(media.infoOf('/real/a.gif')?.url).toBe('http://127.0.0.1:1/t/0//link/a.gif');
    expect(media.plain).toBeNull();
  });

  it('opens an MP4 as a picture with its media info and no player, ending a plain view', async () => {
    const media = new MediaWindow(mediaCalls());
    const { controller } = windowWith(media);
    await controller.openPath('/m/clip.webm');
    media.step('rotateRight');
    await controller.openPath('/m/clip.mp4');
    expect(media.infoOf('/m/clip.mp4')?.kind).toBe('video');
    expect(media.players.get('/m/clip.mp4')).toBeUndefined();
    expect(media.plain).toBeNull();
    expect(controller.workspace.current?.path).toBe('/m/clip.mp4');
  });

  it('takes a failing probe for a picture', async () => {
    const media = new MediaWindow(mediaCalls({ probeMedia: vi.fn(async () => Promise.reject({ code: 'io', message: 'x' })) }));
    const { calls, controller } = windowWith(media);
    await controller.openPath('/m/clip.webm');
    expect(calls.openImage).toHaveBeenCalledWith('/m/clip.webm');
    expect(media.plain).toBeNull();
  });

  it('reports a failing open_media and opens nothing', async () => {
    const media = new MediaWindow(mediaCalls({ openMedia: vi.fn(async () => Promise.reject({ code: 'unavailable', message: 'media playback is unavailable: no port' })) }));
    const { calls, controller } = windowWith(media);
    await controller.openPath('/m/clip.mp4');
    expect(calls.openImage).not.toHaveBeenCalled();
    expect(media.plain).toBeNull();
    expect(controller.error?.message).toContain('media playback is unavailable');
    expect(controller.busy).toBe(false);
  });
});

describe('the plain view\'s transform', () => {
  it('steps and undoes one transform at a time, and tells the view', async () => {
    const media = new MediaWindow(mediaCalls());
    await media.open('/m/clip.webm');
    const told = vi.fn();
    media.subscribe(told);
    media.step('rotateRight');
    media.step('rotateRight');
    media.step('flipHorizontal');
    expect(media.plain?.display.transform).toEqual({ rotate: 180, flip: true });
    expect([media.undo(), media.undo(), media.undo(), media.undo()]).toEqual([true, true, true, false]);
    expect(media.plain?.display.transform).toEqual({ rotate: 0, flip: false });
    expect(told).toHaveBeenCalledTimes(6);
  });

  it('takes 480 × 270 for a picture that reports no size', async () => {
    const media = new MediaWindow(mediaCalls());
    await media.open('/m/still.avif');
    media.setNaturalSize(0, 0);
    expect(media.plain?.natural).toEqual({ width: 480, height: 270 });
  });
});
