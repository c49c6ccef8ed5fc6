import { beforeEach, describe, expect, it, vi } from 'vitest';
import { storedSettings } from '../storageFixture';
import { BarModel, type BarCalls } from './barModel';
import { LIVE_GROUPS } from './liveTools';
import { fakeStudio } from './studioFixture';

let stored = new Map<string, string>();
beforeEach(() => {
  stored = storedSettings();
});

const INFO = {
  area: { x: 100, y: 80, w: 800, h: 600 }, scale: 2, audio: false, canAudio: true, micDevice: null, systemAudio: false,
  canSystemAudio: true, camera: false, pointer: 'normal', canHidePointer: true,
};

const item = (id: string) => LIVE_GROUPS.flatMap((g) => g.items).find((i) => i.id === id)!;
const settle = () => new Promise((done) => setTimeout(done, 0));

async function startedBar(overrides: Partial<Record<keyof BarCalls, unknown>> = {}, info: object | null = INFO) {
  const studio = fakeStudio();
  const calls = {
    ...studio.link,
    studioInfo: vi.fn(async () => info),
    studioDraw: vi.fn(async () => undefined),
    studioAudio: vi.fn(async () => undefined),
    studioSystemAudio: vi.fn(async () => undefined),
    studioAudioInput: vi.fn(async () => undefined),
    studioAudioInputs: vi.fn(async () => [{ id: 'usb', name: 'USB Microphone' }]),
    studioCamera: vi.fn(async () => undefined),
    studioPointer: vi.fn(async () => undefined),
    ...overrides,
  } as unknown as BarCalls & typeof studio.link & { studioDraw: ReturnType<typeof vi.fn>; studioAudio: ReturnType<typeof vi.fn>; studioCamera: ReturnType<typeof vi.fn>; studioAudioInput: ReturnType<typeof vi.fn> };
  const togglePause = vi.fn();
  const bar = new BarModel(calls, togglePause);
  await bar.start();
  studio.sent.length = 0;
  return { bar, studio, calls, togglePause };
}

describe('the bar answers each window that says hello', () => {
  it.each([
    ['rec-draw', [['rec-draw', 'studio-style'], ['rec-draw', 'studio-draw']]],
    ['rec-ui', [['rec-ui', 'studio-style'], ['rec-ui', 'studio-draw'], ['rec-camera', 'studio-camera-selected']]],
    ['rec-camera', [['rec-camera', 'studio-style'], ['rec-camera', 'studio-camera-selected']]],
    ['rec-elsewhere', []],
  ])('%s', async (label, expected) => {
    const { studio } = await startedBar();
    studio.deliver('studio-hello', { label });
    expect(studio.sent.map((s) => [s.to, s.event])).toEqual(expected);
  });

  it('sends a waiting full-screen request to the camera once, when it says hello', async () => {
    const { bar, studio, calls } = await startedBar();
    bar.toggleFullScreen();
    expect(calls.studioCamera).toHaveBeenCalledWith(true);
    expect(studio.to('rec-camera', 'studio-cmd')).toEqual([]);
    studio.deliver('studio-hello', { label: 'rec-camera' });
    studio.deliver('studio-hello', { label: 'rec-camera' });
    expect(studio.to('rec-camera', 'studio-cmd').map((s) => s.payload)).toEqual([{ cmd: 'fullscreen' }]);
  });

  it('tells the other windows its style and drawing state when it starts', async () => {
    const studio = fakeStudio();
    const bar = new BarModel({ ...studio.link, studioInfo: async () => INFO } as unknown as BarCalls, () => undefined);
    await bar.start();
    expect(studio.sent.map((s) => [s.to, s.event])).toEqual([
      ['rec-draw', 'studio-style'], ['rec-camera', 'studio-style'], ['rec-draw', 'studio-draw'], ['rec-ui', 'studio-draw'],
    ]);
    expect(studio.sent[0].payload).toMatchObject({ tool: 'pen', emoji: '1f44d' });
  });
});

describe('live tools', () => {
  it('a click on the active tool while drawing gives the screen back, another takes it again', async () => {
    const { bar, calls } = await startedBar();
    bar.pick(item('ellipse'));
    expect([bar.drawing, bar.tool, bar.style.shape]).toEqual([true, 'shape', 'ellipse']);
    bar.pick(item('ellipse'));
    expect(bar.drawing).toBe(false);
    bar.pick(item('ellipse'));
    expect(bar.drawing).toBe(true);
    expect(calls.studioDraw.mock.calls.map((c: unknown[]) => c[0])).toEqual([true, false, true]);
    expect(JSON.parse(stored.get('tavrik.toolStyle')!).shape).toBe('ellipse');
  });

  it('the emoji picker keeps the emoji and draws with it', async () => {
    const { bar, studio } = await startedBar();
    bar.pickFromPanel(item('emoji'), '1f525');
    expect(stored.get('tavrik.liveEmoji')).toBe('"1f525"');
    expect(studio.to('rec-draw', 'studio-style').at(-1)!.payload).toMatchObject({ tool: 'stamp', emoji: '1f525' });
    expect(bar.drawing).toBe(true);
  });

  it('the size button cycles the selected annotation\'s size, else the style\'s', async () => {
    const { bar, studio } = await startedBar();
    expect(bar.shownSize).toBe('l');
    bar.cycleSize();
    expect(bar.style.size).toBe('xl');
    studio.deliver('studio-selection', { item: { id: 'a', kind: 'arrow' }, size: 'xxl' });
    expect(bar.shownSize).toBe('xl');
    const arrow = { id: 'a', kind: 'arrow', start: { x: 0, y: 0 }, end: { x: 90, y: 0 }, stroke: { color: { r: 0, g: 0, b: 0, a: 255 }, width: 9 } };
    studio.deliver('studio-selection', { item: arrow, size: 'xxl' });
    expect(bar.shownSize).toBe('xxl');
    bar.cycleSize();
    expect([bar.shownSize, bar.style.size]).toEqual(['s', 's']);
    bar.setDrawing(false);
    expect(bar.selection).toBeNull();
  });
});

describe('sources', () => {
  it('turning the camera on turns the microphone on when it can record', async () => {
    const { bar, calls } = await startedBar();
    bar.setCamera(true);
    expect(calls.studioAudio).toHaveBeenCalledWith(true);
    expect(bar.sources.audio).toBe(true);
    expect(stored.get('tavrik.recordAudio')).toBe('true');
  });

  it('leaves the microphone alone when it cannot record', async () => {
    const { bar, calls } = await startedBar({}, { ...INFO, canAudio: false });
    bar.setCamera(true);
    expect(calls.studioAudio).not.toHaveBeenCalled();
  });

  it('turning the camera off ends its full screen and selection', async () => {
    const { bar, studio } = await startedBar({}, { ...INFO, camera: true });
    studio.deliver('studio-camera-pick', {});
    studio.deliver('studio-camera-state', { fullscreen: true });
    expect([bar.cameraSelected, bar.cameraFull]).toEqual([true, true]);
    bar.setCamera(false);
    expect([bar.cameraSelected, bar.cameraFull]).toEqual([false, false]);
    expect(studio.to('rec-camera', 'studio-camera-selected').at(-1)!.payload).toEqual({ on: false });
  });

  it.each([
    ['microphone', 'studioAudio', (bar: BarModel) => bar.setMicrophone(true), (bar: BarModel) => bar.sources.audio, false],
    ['sounds', 'studioSystemAudio', (bar: BarModel) => bar.setSounds(true), (bar: BarModel) => bar.sources.systemAudio, false],
    ['camera', 'studioCamera', (bar: BarModel) => bar.setCamera(true), (bar: BarModel) => bar.sources.camera, false],
    ['pointer', 'studioPointer', (bar: BarModel) => bar.setPointer('big'), (bar: BarModel) => bar.sources.pointer, 'normal'],
  ] as const)('a refused %s choice is reverted', async (_name, call, choose, read, before) => {
    const { bar } = await startedBar({ [call]: vi.fn(async () => Promise.reject({ code: 'io', message: 'gone' })) });
    choose(bar);
    expect(read(bar)).not.toBe(before);
    await settle();
    expect(read(bar)).toBe(before);
  });

  it('choosing a microphone turns it on; choosing a camera with the camera off turns it on', async () => {
    const { bar, calls, studio } = await startedBar();
    bar.chooseMicrophone('usb');
    expect(calls.studioAudioInput).toHaveBeenCalledWith('usb');
    expect(bar.sources.audio).toBe(true);
    bar.chooseCamera('cam-2');
    expect(calls.studioCamera).toHaveBeenCalledWith(true);
    bar.chooseCamera('cam-3');
    expect(studio.to('rec-camera', 'studio-camera-device').map((s) => s.payload)).toEqual([{ id: 'cam-3' }]);
    expect(stored.get('tavrik.recordCameraDevice')).toBe('"cam-3"');
  });

  it('a failing microphone list offers only the default', async () => {
    const { bar } = await startedBar({ studioAudioInputs: vi.fn(async () => Promise.reject({ code: 'io', message: 'x' })) });
    expect(await bar.microphones()).toEqual([]);
  });
});

describe('keys', () => {
  const key = (k: string, more: Partial<{ mod: boolean; shift: boolean; alt: boolean; fromOverlay: boolean }> = {}) =>
    ({ key: k, mod: false, shift: false, alt: false, fromOverlay: false, ...more });

  it('space pauses from the bar, not from the overlay', async () => {
    const { bar, studio, togglePause } = await startedBar();
    studio.deliver('studio-key', { ...key(' '), fromOverlay: true });
    expect(togglePause).not.toHaveBeenCalled();
    expect(bar.key(key(' '))).toBe(true);
    expect(togglePause).toHaveBeenCalledTimes(1);
  });

  it('Ctrl+Z undoes and Ctrl+Shift+Z redoes in the overlay; other modified keys are not the bar\'s', async () => {
    const { bar, studio } = await startedBar();
    expect(bar.key(key('z', { mod: true }))).toBe(true);
    expect(bar.key(key('Z', { mod: true, shift: true }))).toBe(true);
    expect(bar.key(key('z', { mod: true, alt: true }))).toBe(false);
    expect(bar.key(key('a', { alt: true }))).toBe(false);
    expect(studio.to('rec-draw', 'studio-cmd').map((s) => s.payload)).toEqual([{ cmd: 'undo' }, { cmd: 'redo' }]);
  });

  it('"d" and the global shortcut toggle drawing; a tool key draws with its tool', async () => {
    const { bar, studio } = await startedBar({}, { ...INFO, camera: true });
    studio.deliver('studio-camera-pick', {});
    studio.deliver('studio-toggle-draw');
    expect([bar.drawing, bar.cameraSelected]).toEqual([true, false]);
    studio.deliver('studio-key', key('d'));
    expect(bar.drawing).toBe(false);
    expect(bar.key(key('a'))).toBe(true);
    expect([bar.drawing, bar.tool]).toEqual([true, 'arrow']);
    expect(bar.key(key('x'))).toBe(false);
  });

  it('Escape in the overlay gives the screen back', async () => {
    const { bar, studio, calls } = await startedBar();
    bar.key(key('p'));
    studio.deliver('studio-draw-off');
    expect(bar.drawing).toBe(false);
    expect(calls.studioDraw).toHaveBeenLastCalledWith(false);
    expect(studio.to('rec-ui', 'studio-draw').at(-1)!.payload).toEqual({ on: false });
  });
});
