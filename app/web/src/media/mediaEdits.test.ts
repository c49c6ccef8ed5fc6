import { describe, expect, it, vi } from 'vitest';
import { MediaWindow, type MediaCalls } from './mediaWindow';
import {
  angleEdit, annotatableImageReason, annotatableMediaRuns, mediaEditOf, resizeMedia, runMediaEdit, trimEdit, turnEdit, type MediaEditDeps,
} from './mediaEdits';

const picture = (path: string, width = 40, height = 30) => ({ docId: 3, path, width, height });

async function setUp(path: string, kind: 'video' | 'animated') {
  const format = path.split('.').pop()!;
  const media = new MediaWindow({
    probeMedia: async () => ({ kind, format, save: 'frames' }),
    openMedia: async (p: string) => ({ path: p, kind, format, url: 'http://127.0.0.1:1/t/0/x' }),
    loadAnimation: () => new Promise(() => undefined), fetchFrame: vi.fn(),
  } as unknown as MediaCalls);
  await media.open(path);
  const calls = {
    openImage: vi.fn(async (p: string) => ({ docId: 4, path: p, width: 30, height: 40 })),
    transformAnimation: vi.fn(async () => '/tmp/Lorvane-animations/1-0/a.' + format),
    editAnimation: vi.fn(async () => '/tmp/Lorvane-animations/1-1/a.' + format),
    trimVideo: vi.fn(async () => '/tmp/Lorvane-animations/1-2/a.' + format),
  };
  const deps = {
    media, calls,
    progress: { run: vi.fn(async (_label: string, job: () => Promise<string>) => job()) },
    applyImageEdit: vi.fn(), registerDerived: vi.fn(), isBusy: vi.fn(() => false),
    whileBusy: vi.fn(<T,>(work: () => Promise<T>) => work()), notify: vi.fn(), reportError: vi.fn(),
  };
  return { deps, calls, typed: deps as unknown as MediaEditDeps };
}

describe('media edits', () => {
  it('turns an animation right by a transform without progress, its annotations following the turn', async () => {
    const { deps, calls, typed } = await setUp('/a/anim.gif', 'animated');
    await runMediaEdit(typed, picture('/a/anim.gif'), turnEdit(calls as never, 'rotateRight')!);
    expect(calls.transformAnimation).toHaveBeenCalledWith('/a/anim.gif', { rotate: 90, flip: false });
    expect(deps.progress.run).not.toHaveBeenCalled();
    expect(calls.openImage).toHaveBeenCalledWith('/tmp/Lorvane-animations/1-0/a.gif');
    expect(deps.registerDerived).toHaveBeenCalledWith(4);
    const [shown, map] = deps.applyImageEdit.mock.calls[0];
    expect(shown.path).toBe('/tmp/Lorvane-animations/1-0/a.gif');
    expect(map({ x: 0, y: 0 })).toEqual({ x: 30, y: 0 }); // the top left corner goes to the top right
    expect(typed.media.players.get('/tmp/Lorvane-animations/1-0/a.gif')).toBeDefined();
  });

  it.each([
    [90, 'transform', { rotate: 90, flip: false }],
    [-90, 'transform', { rotate: 270, flip: false }],
    [10, 'edit', { op: 'rotateAngle', degrees: 10, fill: 'expand' }],
    [350.04, 'edit', { op: 'rotateAngle', degrees: -10, fill: 'expand' }],
  ])('turns by %f° with a %s', (degrees, kind, sent) => {
    const calls = { transformAnimation: vi.fn(), editAnimation: vi.fn() };
    const edit = angleEdit(calls as never, degrees)!;
    void edit.run('/a.gif');
    expect(kind === 'transform' ? calls.transformAnimation : calls.editAnimation).toHaveBeenCalledWith('/a.gif', sent);
    expect(edit.progress).toBe(kind === 'edit' ? 'Editing video…' : null);
  });

  it.each([
    [{ op: 'rotate', quarterTurns: 2 }, 'transform', { rotate: 180, flip: false }],
    [{ op: 'flip', axis: 'vertical' }, 'transform', { rotate: 180, flip: true }],
    [{ op: 'perspective', quad: [{ x: 1, y: 1 }, { x: 9, y: 1 }, { x: 9, y: 9 }, { x: 1, y: 9 }] }, 'edit', null],
    [{ op: 'rotateAngle', degrees: 4, fill: 'crop' }, 'edit', null],
  ] as const)('makes the picture tools\' %j a %s of the media file', (op, kind, transform) => {
    const calls = { transformAnimation: vi.fn(), editAnimation: vi.fn() };
    const edit = mediaEditOf(calls as never, op as never);
    void edit.run('/v.mp4');
    if (kind === 'transform') expect(calls.transformAnimation).toHaveBeenCalledWith('/v.mp4', transform);
    else expect(calls.editAnimation).toHaveBeenCalledWith('/v.mp4', op);
    expect([edit.follow, edit.progress]).toEqual([op, kind === 'edit' ? 'Editing video…' : null]);
  });

  it('does nothing for a turn of 0°', () => {
    expect(angleEdit({} as never, 360.02)).toBeNull();
  });

  it('trims a video under the progress box and keeps the annotations where they were', async () => {
    const { deps, calls, typed } = await setUp('/v/clip.mp4', 'video');
    await runMediaEdit(typed, picture('/v/clip.mp4'), trimEdit(calls as never, 1.5, 4));
    expect(calls.trimVideo).toHaveBeenCalledWith('/v/clip.mp4', 1.5, 4);
    expect(deps.progress.run.mock.calls[0][0]).toBe('Trimming video…');
    expect(deps.applyImageEdit.mock.calls[0][1]).toBeNull();
  });

  it('resizes every frame of a video under the progress box, the annotations scaled with the picture', async () => {
    const { deps, calls, typed } = await setUp('/v/clip.mp4', 'video');
    expect(await resizeMedia(typed, picture('/v/clip.mp4', 60, 80), 15, 20)).toBe(true);
    expect(calls.editAnimation).toHaveBeenCalledExactlyOnceWith('/v/clip.mp4', { op: 'resize', width: 15, height: 20 });
    expect(deps.progress.run.mock.calls[0][0]).toBe('Editing video…');
    const [shown, map] = deps.applyImageEdit.mock.calls[0];
    expect(shown.path).toBe('/tmp/Lorvane-animations/1-1/a.mp4');
    expect(map({ x: 60, y: 80 })).toEqual({ x: 30, y: 40 }); // the far corner stays the far corner of the new file's picture
  });

  it.each([
    [{ code: 'cancelled', message: 'cancelled' }],
    [{ code: 'io', message: 'ffmpeg: Operation Cancelled by the user' }],
  ])('calls %j a cancel', async (failure) => {
    const { deps, calls, typed } = await setUp('/v/clip.mp4', 'video');
    calls.trimVideo.mockRejectedValueOnce(failure);
    await runMediaEdit(typed, picture('/v/clip.mp4'), trimEdit(calls as never, 1, 2));
    expect(deps.notify).toHaveBeenCalledWith('edit', 'Edit cancelled');
    expect(deps.reportError).not.toHaveBeenCalled();
    expect(deps.applyImageEdit).not.toHaveBeenCalled();
  });

  it('reports any other failure and leaves the picture as it was; does nothing while busy', async () => {
    const { deps, calls, typed } = await setUp('/v/clip.mp4', 'video');
    const failure = { code: 'unsupported', message: 'transform_animation is not available yet' };
    calls.transformAnimation.mockRejectedValueOnce(failure);
    await runMediaEdit(typed, picture('/v/clip.mp4'), turnEdit(calls as never, 'flipVertical')!);
    expect(deps.reportError).toHaveBeenCalledWith(failure);
    expect(deps.applyImageEdit).not.toHaveBeenCalled();
    deps.isBusy.mockReturnValue(true);
    await runMediaEdit(typed, picture('/v/clip.mp4'), turnEdit(calls as never, 'flipVertical')!);
    expect(calls.transformAnimation).toHaveBeenCalledTimes(1);
  });
});

describe('image commands on annotatable media', () => {
  it.each([
    ['rotateRight', 'video', false, null],
    ['resize', 'animated', false, null],
    ['resize', 'video', true, 'Another edit is running'],
    ['flipVertical', 'animated', true, 'Another edit is running'],
    ['adjust', 'video', false, 'Not available for videos'],
    ['crop', 'animated', false, 'Not available for animations and videos'],
  ])('%s on %s media (busy %s): %s', (id, kind, busy, reason) => {
    expect(annotatableImageReason(id, { kind, url: '' }, busy)).toBe(reason);
  });

  it('runs the turns on the shown picture\'s file', async () => {
    const { calls, typed } = await setUp('/a/anim.gif', 'animated');
    annotatableMediaRuns(typed, () => picture('/a/anim.gif'))['image.flipHorizontal']();
    await vi.waitFor(() => expect(calls.transformAnimation).toHaveBeenCalledWith('/a/anim.gif', { rotate: 0, flip: true }));
  });
});
