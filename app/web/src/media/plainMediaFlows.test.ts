import { describe, expect, it, vi } from 'vitest';
import { MediaWindow, type MediaCalls } from './mediaWindow';
import { plainImageReason, plainMediaRuns, proposedSavePath, type PlainMediaDeps } from './plainMediaFlows';

async function plainView(path: string, save: string | null) {
  const calls = {
    probeMedia: async () => ({ kind: 'video', format: 'webm', save }),
    openMedia: async () => ({ path, fileName: 'x', kind: 'video', format: 'webm', save, url: 'http://127.0.0.1:1/t/0/x' }),
    loadAnimation: vi.fn(), fetchFrame: vi.fn(),
  } as unknown as MediaCalls;
  const media = new MediaWindow(calls);
  await media.open(path);
  const deps = {
    media,
    calls: {
      pickMediaSavePath: vi.fn(async (proposed: string | null) => proposed),
      saveMedia: vi.fn(async () => undefined),
      prepareMediaDrag: vi.fn(),
      startDrag: vi.fn(),
    },
    notify: vi.fn(),
    reportError: vi.fn(),
    whileBusy: vi.fn(<T,>(work: () => Promise<T>) => work()),
    undoReplacement: vi.fn(),
  };
  return { media, deps, runs: plainMediaRuns(deps as unknown as PlainMediaDeps) };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('plain media view commands', () => {
  it('saves a WebM turned right twice and flipped as a copy named "-rotated", mirrored top to bottom', async () => {
    const { media, deps, runs } = await plainView('/clips/Trip.webm', 'ffmpeg');
    runs['image.rotateRight']();
    runs['image.rotateRight']();
    runs['image.flipHorizontal']();
    runs['file.save']();
    await settle();
    expect(media.plain?.display.transform).toEqual({ rotate: 180, flip: true });
    expect(deps.calls.pickMediaSavePath).toHaveBeenCalledWith('/clips/Trip-rotated.webm', 'webm');
    expect(deps.calls.saveMedia).toHaveBeenCalledWith('/clips/Trip.webm', '/clips/Trip-rotated.webm', { rotate: 180, flip: true });
    expect(deps.whileBusy).toHaveBeenCalledTimes(1);
    expect(deps.notify).toHaveBeenCalledWith('save', 'Saved', '/clips/Trip-rotated.webm');
  });

  it('refuses a turned copy of a format it cannot save, before any dialog', async () => {
    const { deps, runs } = await plainView('/clips/a.mkv', null);
    runs['image.rotateLeft']();
    runs['file.saveAs']();
    await settle();
    expect(deps.notify).toHaveBeenCalledWith('error', 'Saving a rotated copy of this format needs ffmpeg');
    expect(deps.calls.pickMediaSavePath).not.toHaveBeenCalled();
  });

  it('writes nothing when the dialog is dismissed, and reports a failing save', async () => {
    const { deps, runs } = await plainView('/clips/a.webm', 'ffmpeg');
    deps.calls.pickMediaSavePath.mockResolvedValueOnce(null);
    runs['file.save']();
    await settle();
    expect(deps.calls.saveMedia).not.toHaveBeenCalled();
    const failure = { code: 'io', message: 'disk full' };
    deps.calls.saveMedia.mockRejectedValueOnce(failure);
    runs['file.save']();
    await settle();
    expect(deps.reportError).toHaveBeenCalledWith(failure);
    expect(deps.notify).not.toHaveBeenCalled();
  });

  it('undoes the turns one by one, then what the media replaced', async () => {
    const { media, deps, runs } = await plainView('/clips/a.webm', 'ffmpeg');
    runs['image.rotateRight']();
    runs['image.flipVertical']();
    runs['edit.undo']();
    expect(media.plain?.display.transform).toEqual({ rotate: 90, flip: false });
    runs['edit.undo']();
    expect(deps.undoReplacement).not.toHaveBeenCalled();
    runs['edit.undo']();
    expect(deps.undoReplacement).toHaveBeenCalledTimes(1);
  });

  it('refuses to copy, and offers only the turns and flips among the image commands', async () => {
    const { deps, runs } = await plainView('/clips/a.webm', 'ffmpeg');
    runs['file.copy']();
    expect(deps.notify).toHaveBeenCalledWith('clipboard', 'Copy is not available for animations and videos');
    expect(['rotateLeft', 'flipVertical', 'resize', 'crop'].map(plainImageReason))
      .toEqual([null, null, 'Not available for animations and videos', 'Not available for animations and videos']);
  });

  it('proposes the plain name while untransformed, and the format where the name has no extension', async () => {
    const { media } = await plainView('/clips/noext', 'ffmpeg');
    expect(proposedSavePath(media.plain!)).toBe('/clips/noext.webm');
  });
});
