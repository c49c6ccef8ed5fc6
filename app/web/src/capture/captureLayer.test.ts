import { beforeEach, describe, expect, it, vi } from 'vitest';
import { WindowController, type WindowCalls } from '../main/windowController';
import { CaptureLayer, PERMISSION_ASKED_KEY, type CaptureCalls } from './captureLayer';
import { LEGACY_RECENTS_KEY } from './recentFiles';
import { storedSettings } from '../storageFixture';

let stored = new Map<string, string>();
beforeEach(() => {
  stored = storedSettings();
});

const picture = (docId: number, width = 100, height = 100) => ({ docId, path: `Screenshot ${docId}`, fileName: `Screenshot ${docId}`, width, height, derived: true });
const failure = (code: string, message = `${code} happened`) => Promise.reject({ code, message });

const CAPABILITIES = {
  platform: 'linux', modes: ['screen', 'window', 'region'], systemPicker: false, notes: [], videoModes: ['screen', 'region'],
  videoSystemPicker: false, videoAudio: false, videoSystemAudio: false, videoHidePointer: false, sizedWindow: true,
};

// A window over a core that grants everything and captures picture 7, with the shortcut and recents
// events kept so that a test can send them.
function setUp(overrides: Partial<Record<keyof CaptureCalls, unknown>> = {}, modalOpen = () => false) {
  const controller = new WindowController(new Proxy({}, { get: () => async () => undefined }) as WindowCalls);
  const openPath = vi.spyOn(controller, 'openPath').mockResolvedValue(undefined);
  const events: Record<string, (payload?: unknown) => void> = {};
  const listen = (name: string) => async (take: (payload?: unknown) => void) => ((events[name] = take), () => undefined);
  const defaults = {
    captureCapabilities: vi.fn(async () => CAPABILITIES),
    capturePermission: vi.fn(async () => 'granted'),
    requestCapturePermission: vi.fn(async () => 'granted'),
    openCaptureSettings: vi.fn(async () => undefined),
    captureScreen: vi.fn(async () => picture(7)),
    captureAppWindow: vi.fn(async () => picture(8)),
    captureWindowAtSize: vi.fn(async () => ({ summary: picture(9, 1280, 800), exact: true })),
    requestResizeAccess: vi.fn(async () => undefined),
    cancelCapture: vi.fn(async () => undefined),
    recordScreen: vi.fn(async () => '/Movies/Screen Recording 1.mov'),
    stopRecording: vi.fn(async () => undefined),
    cancelRecording: vi.fn(async () => undefined),
    prefGet: vi.fn(async () => null),
    captureShortcuts: vi.fn(async () => ({ shortcuts: { region: 'CommandOrControl+Shift+2', window: null }, errors: [] })),
    screenCount: vi.fn(async () => 1),
    recentList: vi.fn(async () => []),
    recentAdd: vi.fn(async () => undefined),
    recentClear: vi.fn(async () => undefined),
    newWindow: vi.fn(async () => undefined),
    onCaptureShortcut: listen('capture-shortcut'),
    onRecordShortcut: listen('record-shortcut'),
    onRecentsChanged: listen('recents-changed'),
  };
  // The overrides keep the defaults' types, so that a test can reach the mocks it did not replace.
  const calls = Object.assign(defaults, overrides);
  const layer = new CaptureLayer(calls as unknown as CaptureCalls, controller, modalOpen);
  const toasts = () => controller.notifications.toasts.map((n) => [n.text, n.detail ?? null]);
  const settle = () => new Promise((done) => setTimeout(done, 0));
  return { layer, calls, controller, events, toasts, openPath, settle };
}

describe('the capture lock', () => {
  it('starts one capture for two quick shortcut presses, and takes the next one once the first is over', async () => {
    let finish!: (summary: unknown) => void;
    const { layer, calls, events, controller, settle } = setUp({
      captureScreen: vi.fn(() => new Promise((done) => (finish = done))),
    });
    await layer.start();
    events['capture-shortcut']('region');
    events['capture-shortcut']('region');
    await settle();
    expect(calls.captureScreen).toHaveBeenCalledTimes(1);
    expect(calls.captureScreen).toHaveBeenCalledWith('region', true);
    expect(layer.running).toMatchObject({ kind: 'capture', mode: 'region', shown: true, cancellable: true });
    layer.cancelRunning();
    expect(calls.cancelCapture).toHaveBeenCalledTimes(1);
    finish(picture(7));
    await settle();
    expect(layer.running).toBeNull();
    expect(controller.workspace.current?.docId).toBe(7);
    events['capture-shortcut']('screen');
    await settle();
    expect(calls.captureScreen).toHaveBeenCalledTimes(2);
  });

  it('holds a recording as it holds a capture, and opens the saved movie', async () => {
    let finish!: (path: string | null) => void;
    const { layer, calls, openPath, toasts, settle } = setUp({ recordScreen: vi.fn(() => new Promise((done) => (finish = done))) });
    await layer.start();
    void layer.record('screen');
    await settle();
    void layer.capture('region');
    await settle();
    expect(calls.captureScreen).not.toHaveBeenCalled();
    expect(calls.recordScreen).toHaveBeenCalledWith('screen', true,
      { audio: false, micDevice: null, systemAudio: false, camera: false, pointer: 'normal' }, null);
    layer.stopRecording();
    layer.cancelRunning();
    expect([calls.stopRecording.mock.calls.length, calls.cancelRecording.mock.calls.length, calls.cancelCapture.mock.calls.length]).toEqual([1, 1, 0]);
    finish('/Movies/Screen Recording 1.mov');
    await settle();
    expect(openPath).toHaveBeenCalledWith('/Movies/Screen Recording 1.mov');
    expect(toasts()).toEqual([['Screen recording saved', 'Screen Recording 1.mov']]);
    expect(layer.running).toBeNull();
  });

  it('ignores shortcut events while one of its sheets or a modal of the window is open', async () => {
    let modal = false;
    const { layer, calls, events, settle } = setUp({}, () => modal);
    await layer.start();
    void layer.captureSized();
    await settle();
    expect(layer.sheet).toEqual({ kind: 'sized', target: 'capture' });
    events['capture-shortcut']('region');
    events['record-shortcut']('screen');
    layer.close();
    modal = true;
    events['capture-shortcut']('region');
    await settle();
    expect(calls.captureScreen).not.toHaveBeenCalled();
    expect(calls.recordScreen).not.toHaveBeenCalled();
    modal = false;
    events['capture-shortcut']('nonsense');
    events['capture-shortcut']('window');
    await settle();
    expect(calls.captureScreen).toHaveBeenCalledExactlyOnceWith('window', true);
  });
});

describe('a picture of this window', () => {
  it('is handed over without being shown, and none is taken while a capture runs or when it fails', async () => {
    let finish!: (summary: unknown) => void;
    const { layer, calls, controller, toasts, settle } = setUp({
      captureAppWindow: vi.fn(() => new Promise((done) => (finish = done))),
    });
    const taken = layer.captureWindow();
    expect(await layer.captureWindow()).toBeNull();
    void layer.capture('screen');
    await settle();
    expect(calls.captureScreen).not.toHaveBeenCalled();
    finish(picture(8));
    expect(await taken).toMatchObject({ docId: 8 });
    expect(controller.workspace.current).toBeNull();
    calls.captureAppWindow.mockImplementation(() => failure('io', 'no window'));
    expect(await layer.captureWindow()).toBeNull();
    expect(toasts()).toEqual([['Capture failed', 'no window']]);
  });
});

describe('the permission sheet', () => {
  it('asks the system once ever, and Try Again after granting runs the same capture', async () => {
    let access = 'denied';
    const { layer, calls, settle } = setUp({ capturePermission: vi.fn(async () => access) });
    await layer.capture('window');
    expect(layer.sheet).toEqual({ kind: 'permission', request: { mode: 'window', video: false, sized: false } });
    expect(calls.requestCapturePermission).toHaveBeenCalledTimes(1);
    expect(stored.get(PERMISSION_ASKED_KEY)).toBe('1');
    expect(layer.running).toBeNull();

    expect(await layer.retryPermission()).toBe(false);
    expect(layer.sheet?.kind).toBe('permission');
    layer.close();
    await layer.capture('window');
    expect(calls.requestCapturePermission).toHaveBeenCalledTimes(1);
    expect(calls.captureScreen).not.toHaveBeenCalled();

    access = 'granted';
    expect(await layer.retryPermission()).toBe(true);
    await settle();
    expect(layer.sheet).toBeNull();
    expect(calls.captureScreen).toHaveBeenCalledExactlyOnceWith('window', true);
  });

  it.each([
    ['a sized capture', (l: CaptureLayer) => l.captureSized(), { kind: 'sized', target: 'capture' }],
    ['a sized recording', (l: CaptureLayer) => l.recordSized(), { kind: 'sized', target: 'record' }],
  ])('reopens the sized sheet after %s was refused', async (_, begin, reopened) => {
    let access = 'denied';
    const { layer, calls } = setUp({ capturePermission: vi.fn(async () => access) });
    await layer.start();
    await begin(layer);
    expect(layer.sheet?.kind).toBe('permission');
    access = 'notNeeded';
    await layer.retryPermission();
    expect(layer.sheet).toEqual(reopened);
    expect(calls.captureWindowAtSize).not.toHaveBeenCalled();
  });
});

describe('what a failed capture or recording tells', () => {
  const RESIZE = ['Allow window resizing', 'Allow Lorvane in System Settings ▸ Privacy & Security ▸ Accessibility, then try again.'];
  it.each([
    ['capture', 'cancelled', [], null],
    ['capture', 'permission_denied', [], 'permission'],
    ['capture', 'io', [['Capture failed', 'io happened']], null],
    ['record', 'cancelled', [], null],
    ['record', 'resize_denied', [RESIZE], null],
    ['record', 'io', [['Recording failed', 'io happened']], null],
    ['sized', 'resize_denied', [RESIZE], null],
    ['sized', 'permission_denied', [], 'permission'],
    ['sized', 'unavailable', [['Capture failed', 'unavailable happened']], null],
  ] as const)('%s failing with %s', async (flow, code, expected, sheet) => {
    const fail = vi.fn(() => failure(code));
    const { layer, toasts, settle } = setUp({ captureScreen: fail, recordScreen: fail, captureWindowAtSize: fail });
    await layer.start();
    if (flow === 'capture') await layer.capture('region');
    else if (flow === 'record') await layer.record('region');
    else layer.submitSized('capture', { id: 3, width: 1280, height: 800, restore: true });
    await settle();
    expect(toasts()).toEqual(expected);
    expect(layer.sheet?.kind ?? null).toBe(sheet);
    expect(layer.running).toBeNull();
  });

  it('opens the system settings from the resize toast, and says so when that fails', async () => {
    const { layer, calls, controller, toasts, settle } = setUp({
      captureWindowAtSize: vi.fn(() => failure('resize_denied')), requestResizeAccess: vi.fn(() => failure('io', 'no settings')),
    });
    layer.submitSized('capture', { id: 3, width: 1280, height: 800, restore: true });
    await settle();
    controller.notifications.toasts[0].action!.run();
    await settle();
    expect(calls.requestResizeAccess).toHaveBeenCalledTimes(1);
    expect(toasts()[1]).toEqual(['Could not open System Settings', 'no settings']);
  });
});

describe('a sized capture', () => {
  it.each([
    [true, ['Screenshot captured', '1280 × 800']],
    [false, ['The window kept another size', 'The app did not accept 1280 × 800: the picture is 1000 × 700.']],
  ])('exactly at the size asked: %s', async (exact, toast) => {
    const { layer, calls, controller, toasts, settle } = setUp({
      captureWindowAtSize: vi.fn(async () => ({ summary: picture(9, exact ? 1280 : 1000, exact ? 800 : 700), exact })),
      prefGet: vi.fn(async () => false),
    });
    layer.submitSized('capture', { id: 3, width: 1280, height: 800, restore: false });
    expect(layer.running).toMatchObject({ kind: 'capture', mode: 'window', shown: true, cancellable: false });
    await settle();
    expect(calls.captureWindowAtSize).toHaveBeenCalledWith(3, 1280, 800, false, false);
    expect(JSON.parse(stored.get('lv.sizedCapture')!)).toEqual({ width: 1280, height: 800, restore: false });
    expect(controller.workspace.current?.docId).toBe(9);
    expect(toasts()).toEqual([toast]);
  });

  it('records a window at its size through the recording flow', async () => {
    const { layer, calls, settle } = setUp();
    await layer.start();
    layer.submitSized('record', { id: 5, width: 800, height: 600, restore: true });
    await settle();
    expect(calls.recordScreen).toHaveBeenCalledWith('window', true, expect.anything(), { id: 5, width: 800, height: 600, restore: true });
  });
});

describe('recording without recording modes', () => {
  it('opens the setup sheet for the mode, and Start recording records it once the tools are there', async () => {
    const capabilities = vi.fn(async () => ({ ...CAPABILITIES, videoModes: [] as string[] }));
    const { layer, calls, settle } = setUp({ captureCapabilities: capabilities });
    await layer.start();
    await layer.record('region');
    expect(layer.sheet).toEqual({ kind: 'setup', mode: 'region' });
    expect(calls.recordScreen).not.toHaveBeenCalled();
    capabilities.mockResolvedValue(CAPABILITIES);
    expect((await layer.checkCapabilities())?.videoModes).toEqual(['screen', 'region']);
    layer.startRecordingFromSetup();
    await settle();
    expect(layer.sheet).toBeNull();
    expect(calls.recordScreen).toHaveBeenCalledWith('region', true, expect.anything(), null);
  });
});

describe('the window\'s facts', () => {
  it('takes the legacy recent files over oldest first, so that the first stays the most recent, then forgets them', async () => {
    stored.set(LEGACY_RECENTS_KEY, JSON.stringify(['/new.png', '/middle.png', 7, '/old.png']));
    const added: string[] = [];
    const { layer, calls } = setUp({
      recentAdd: vi.fn(async (path: string) => void added.push(path)),
      recentList: vi.fn(async () => added.map((path) => ({ path, fileName: path.slice(1), exists: true }))),
    });
    await layer.start();
    expect(added).toEqual(['/old.png', '/middle.png', '/new.png']);
    expect(stored.has(LEGACY_RECENTS_KEY)).toBe(false);
    expect(calls.recentList).toHaveBeenCalledWith(20);
    expect(layer.offeredRecents).toHaveLength(3);
  });

  it('keeps the legacy list when the core refuses a path, and still loads the recent files', async () => {
    stored.set(LEGACY_RECENTS_KEY, JSON.stringify(['/a.png', '/b.png']));
    const { layer, calls } = setUp({ recentAdd: vi.fn(() => failure('io')) });
    await layer.start();
    expect(calls.recentAdd).toHaveBeenCalledTimes(1);
    expect(stored.get(LEGACY_RECENTS_KEY)).toBe(JSON.stringify(['/a.png', '/b.png']));
    expect(calls.recentList).toHaveBeenCalled();
  });

  it('offers recent files that exist and are not PDF page pictures, and reloads them on the event', async () => {
    const list = vi.fn(async () => [{ path: '/a.png', fileName: 'a.png', exists: true }]);
    const { layer, events, settle } = setUp({ recentList: list });
    await layer.start();
    list.mockResolvedValue([
      { path: '/gone.png', fileName: 'gone.png', exists: false }, { path: '/t/Lorvane-pdf/p1.png', fileName: 'p1.png', exists: true },
      { path: '/b.png', fileName: 'b.png', exists: true },
    ]);
    events['recents-changed']();
    await settle();
    expect(layer.offeredRecents).toEqual(['/b.png']);
  });

  it('keeps what it knew when the core cannot answer, and says when clearing or a new window fails', async () => {
    const { layer, toasts } = setUp({
      captureCapabilities: vi.fn(() => failure('io')), captureShortcuts: vi.fn(() => failure('io')), screenCount: vi.fn(() => failure('io')),
      recentList: vi.fn(() => failure('io')), recentClear: vi.fn(() => failure('io', 'locked')), newWindow: vi.fn(() => failure('io', 'no more')),
    });
    await layer.start();
    expect([layer.capabilities, layer.shortcuts, layer.screens, layer.recent]).toEqual([null, null, 1, []]);
    await layer.clearRecents();
    await layer.newWindow();
    expect(toasts()).toEqual([['Could not clear recent files', 'locked'], ['Could not open a new window', 'no more']]);
  });

  it('reads the shortcuts set, and asks which screen to record once a second one is connected', async () => {
    const screens = vi.fn(async () => 1);
    const { layer } = setUp({ screenCount: screens });
    await layer.start();
    expect(layer.shortcuts).toEqual({ region: 'CommandOrControl+Shift+2' });
    expect(layer.screenChoice).toBe(false);
    screens.mockResolvedValue(2);
    await layer.countScreens();
    expect(layer.screenChoice).toBe(true);
  });
});
