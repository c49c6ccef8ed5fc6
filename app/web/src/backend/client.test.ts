import { describe, expect, it, vi } from 'vitest';
import type { PageApi, ShellEvent } from '../shell/pageApi';
import { createClient, type Backend } from './client';
import { normaliseError } from './errors';

// A stand-in for the shell's page interface: records every invoke and answers from a script.
function fakeShell(answer: (command: string, args: unknown) => unknown = () => null) {
  const calls: Array<{ command: string; args: unknown; headers?: Record<string, string> }> = [];
  const handlers: Array<{ event: string; everywhere: boolean; handler: (e: ShellEvent) => void }> = [];
  const api: PageApi = {
    label: 'main',
    version: '0.1.3',
    invoke: async (command, args, options) => {
      calls.push({ command, args, ...(options?.headers ? { headers: options.headers } : {}) });
      return answer(command, args);
    },
    listen: async (event, handler) => {
      handlers.push({ event, everywhere: false, handler });
      return () => undefined;
    },
    listenEverywhere: async (event, handler) => {
      handlers.push({ event, everywhere: true, handler });
      return () => undefined;
    },
    emitTo: async (target, event, payload) => {
      calls.push({ command: 'emit_to', args: { target, event, payload } });
      return null;
    },
    convertFileSrc: (path, scheme = 'asset') => `${scheme}://localhost/${encodeURIComponent(path)}`,
  };
  const raise = (event: string, payload: unknown) =>
    handlers.filter((h) => h.event === event).forEach((h) => h.handler({ event, payload }));
  return { api, calls, handlers, raise };
}

const rect = { x: 1, y: 2, width: 3, height: 4 };
const pad = { top: 1 };
const opts = { format: 'png' };
const a = [{ id: 'a', kind: 'rect' }];

// Every operation that invokes one command: the call, then the command and its exact arguments.
const COMMANDS: Array<[string, (b: Backend) => Promise<unknown>, string, unknown]> = [
  ['openImage', (b) => b.openImage('/p.png'), 'open_image', { path: '/p.png' }],
  ['closeImage', (b) => b.closeImage(4), 'close_image', { docId: 4 }],
  ['preloadImages', (b) => b.preloadImages(['/a']), 'preload_images', { paths: ['/a'] }],
  ['engineStats', (b) => b.engineStats(), 'engine_stats', {}],
  ['exportFlattened', (b) => b.exportFlattened(1, a, '/o.png'), 'export_flattened',
    { docId: 1, annotations: a, outPath: '/o.png', crop: null, options: null, pad: null }],
  ['exportFlattened full', (b) => b.exportFlattened(1, a, '/o.png', rect, opts, pad), 'export_flattened',
    { docId: 1, annotations: a, outPath: '/o.png', crop: rect, options: opts, pad }],
  ['copyFlattened', (b) => b.copyFlattened(1, a), 'copy_flattened', { docId: 1, annotations: a, crop: null, pad: null }],
  ['prepareDrag', (b) => b.prepareDrag(1, a, 'x.png'), 'prepare_drag',
    { docId: 1, annotations: a, crop: null, fileName: 'x.png', options: null, pad: null }],
  ['estimateExport', (b) => b.estimateExport(1, a, rect, opts), 'estimate_export',
    { docId: 1, annotations: a, crop: rect, options: opts, pad: null }],
  ['feedbackImage', (b) => b.feedbackImage(1, a, null, pad), 'feedback_image', { docId: 1, annotations: a, crop: null, pad }],
  ['regionImage', (b) => b.regionImage(1, rect), 'region_image', { docId: 1, rect, shape: 'rect' }],
  ['copyRegion', (b) => b.copyRegion(1, rect, 'ellipse'), 'copy_region', { docId: 1, rect, shape: 'ellipse' }],
  ['readClipboardText', (b) => b.readClipboardText(), 'read_clipboard_text', {}],
  ['writeClipboardText', (b) => b.writeClipboardText('t'), 'write_clipboard_text', { text: 't' }],
  ['newBlankDocument', (b) => b.newBlankDocument(10, 20, 'white'), 'new_blank_document', { width: 10, height: 20, background: 'white' }],
  ['saveDocument', (b) => b.saveDocument(1, null, a, null, '/d.lorvane'), 'save_document',
    { docId: 1, sourcePath: null, annotations: a, crop: null, outPath: '/d.lorvane' }],
  ['openDocument', (b) => b.openDocument('/d'), 'open_document', { path: '/d' }],
  ['forkDocument', (b) => b.forkDocument(1, '/s', a, rect, 'n'), 'fork_document',
    { docId: 1, sourcePath: '/s', annotations: a, crop: rect, name: 'n' }],
  ['captureCapabilities', (b) => b.captureCapabilities(), 'capture_capabilities', {}],
  ['capturePermission', (b) => b.capturePermission(), 'capture_permission', {}],
  ['requestCapturePermission', (b) => b.requestCapturePermission(), 'request_capture_permission', {}],
  ['openCaptureSettings', (b) => b.openCaptureSettings(), 'open_capture_settings', {}],
  ['captureScreen', (b) => b.captureScreen('region', true), 'capture_screen', { mode: 'region', hideWindow: true }],
  ['captureAppWindow', (b) => b.captureAppWindow(), 'capture_app_window', {}],
  ['sizableWindows', (b) => b.sizableWindows(), 'sizable_windows', {}],
  ['captureWindowAtSize', (b) => b.captureWindowAtSize(7, 800, 600, true, false), 'capture_window_at_size',
    { id: 7, width: 800, height: 600, restore: true, hideWindow: false }],
  ['requestResizeAccess', (b) => b.requestResizeAccess(), 'request_resize_access', {}],
  ['cancelCapture', (b) => b.cancelCapture(), 'cancel_capture', {}],
  ['pasteImage', (b) => b.pasteImage(), 'paste_image', {}],
  ['clipboardImageLayer', (b) => b.clipboardImageLayer(), 'clipboard_image_layer', {}],
  ['recentList', (b) => b.recentList(), 'recent_list', { limit: 20 }],
  ['recentAdd', (b) => b.recentAdd('/p'), 'recent_add', { path: '/p', fileType: null, width: null, height: null }],
  ['recentAdd facts', (b) => b.recentAdd('/p', { fileType: 'png', width: 2, height: 3 }), 'recent_add',
    { path: '/p', fileType: 'png', width: 2, height: 3 }],
  ['recentClear', (b) => b.recentClear(), 'recent_clear', {}],
  ['prefGet', (b) => b.prefGet('k'), 'pref_get', { key: 'k' }],
  ['prefSet', (b) => b.prefSet('k', { v: 1 }), 'pref_set', { key: 'k', value: { v: 1 } }],
  ['recoveryBegin', (b) => b.recoveryBegin(), 'recovery_begin', {}],
  ['recoverySave', (b) => b.recoverySave('s', []), 'recovery_save', { sessionId: 's', items: [] }],
  ['recoveryList', (b) => b.recoveryList(), 'recovery_list', {}],
  ['recoveryRestore', (b) => b.recoveryRestore('s'), 'recovery_restore', { sessionId: 's' }],
  ['recoveryDiscard', (b) => b.recoveryDiscard('s'), 'recovery_discard', { sessionId: 's' }],
  ['takeInitialPaths', (b) => b.takeInitialPaths(), 'take_initial_paths', {}],
  ['uiReady', (b) => b.uiReady(), 'ui_ready', {}],
  ['newWindow', (b) => b.newWindow(), 'new_window', { paths: [] }],
  ['setWindowDirty', (b) => b.setWindowDirty(2), 'set_window_dirty', { count: 2 }],
  ['confirmQuit', (b) => b.confirmQuit(), 'confirm_quit', {}],
  ['centerWindow', (b) => b.centerWindow(), 'center_window', {}],
  ['toggleFullscreen', (b) => b.toggleFullscreen(), 'toggle_full_screen', {}],
  ['toggleFillScreen', (b) => b.toggleFillScreen(), 'toggle_fill_screen', {}],
  ['menuStrings', (b) => b.menuStrings(), 'menu_strings', {}],
  ['setMenuLabels', (b) => b.setMenuLabels({ File: 'Datei' }), 'set_menu_labels', { labels: { File: 'Datei' } }],
  ['captureShortcuts', (b) => b.captureShortcuts(), 'capture_shortcuts', {}],
  ['setCaptureShortcuts', (b) => b.setCaptureShortcuts({ region: null }), 'set_capture_shortcuts', { shortcuts: { region: null } }],
  ['shareServices', (b) => b.shareServices(), 'share_services', {}],
  ['shareFile', (b) => b.shareFile('T', '/p'), 'share_file', { title: 'T', path: '/p' }],
  ['setDesktopPicture', (b) => b.setDesktopPicture('/p'), 'set_desktop_picture', { path: '/p' }],
  ['cloudFolders', (b) => b.cloudFolders(), 'cloud_folders', {}],
  ['openUrl', (b) => b.openUrl('https://x'), 'open_url', { url: 'https://x' }],
  ['revealInFolder', (b) => b.revealInFolder('/p'), 'reveal_in_folder', { path: '/p' }],
  ['editImage', (b) => b.editImage(1, { op: 'blur' }), 'edit_image', { docId: 1, op: { op: 'blur' }, region: null, regionShape: null }],
  ['editImage shape without region', (b) => b.editImage(1, { op: 'blur' }, null, 'ellipse'), 'edit_image',
    { docId: 1, op: { op: 'blur' }, region: null, regionShape: null }],
  ['editImage region', (b) => b.editImage(1, { op: 'blur' }, rect), 'edit_image',
    { docId: 1, op: { op: 'blur' }, region: rect, regionShape: 'rect' }],
  ['detectDocument', (b) => b.detectDocument(1), 'detect_document', { docId: 1 }],
  ['editCapabilities', (b) => b.editCapabilities(), 'edit_capabilities', {}],
  ['cancelEdit', (b) => b.cancelEdit(), 'cancel_edit', {}],
  ['recognizeText', (b) => b.recognizeText(1), 'recognize_text', { docId: 1 }],
  ['recordScreen', (b) => b.recordScreen('screen', false, { fps: 30 }), 'record_screen',
    { mode: 'screen', hideWindow: false, options: { fps: 30 }, sized: null }],
  ['recordSetup', (b) => b.recordSetup(), 'record_setup', {}],
  ['installRecordTools', (b) => b.installRecordTools(), 'install_record_tools', {}],
  ['recordStatus', (b) => b.recordStatus(), 'record_status', {}],
  ['pauseRecording', (b) => b.pauseRecording(true), 'pause_recording', { paused: true }],
  ['stopRecording', (b) => b.stopRecording(), 'stop_recording', {}],
  ['cancelRecording', (b) => b.cancelRecording(), 'cancel_recording', {}],
  ['recordWindows', (b) => b.recordWindows(), 'record_windows', {}],
  ['recordRegionPicked', (b) => b.recordRegionPicked(null), 'record_region_picked', { rect: null }],
  ['recordScreenPicked', (b) => b.recordScreenPicked(1), 'record_screen_picked', { chosen: 1 }],
  ['studioInfo', (b) => b.studioInfo(), 'studio_info', {}],
  ['studioCamera', (b) => b.studioCamera(true), 'studio_camera', { show: true }],
  ['studioCameraFull', (b) => b.studioCameraFull(false), 'studio_camera_full', { full: false }],
  ['studioDraw', (b) => b.studioDraw(true), 'studio_draw', { on: true }],
  ['studioBlur', (b) => b.studioBlur([]), 'studio_blur', { boxes: [] }],
  ['studioAudio', (b) => b.studioAudio(true), 'studio_audio', { on: true }],
  ['studioSystemAudio', (b) => b.studioSystemAudio(false), 'studio_system_audio', { on: false }],
  ['studioAudioInputs', (b) => b.studioAudioInputs(), 'studio_audio_inputs', {}],
  ['studioAudioInput', (b) => b.studioAudioInput(undefined), 'studio_audio_input', { id: null }],
  ['studioPointer', (b) => b.studioPointer('big'), 'studio_pointer', { pointer: 'big' }],
  ['probeMedia', (b) => b.probeMedia('/clip.MOV'), 'probe_media', { path: '/clip.MOV' }],
  ['openMedia', (b) => b.openMedia('/v.mp4'), 'open_media', { path: '/v.mp4' }],
  ['loadAnimation', (b) => b.loadAnimation('/a.gif'), 'load_animation', { path: '/a.gif' }],
  ['editAnimation', (b) => b.editAnimation('/a.gif', { op: 'flip' }), 'edit_animation', { path: '/a.gif', op: { op: 'flip' } }],
  ['transformAnimation', (b) => b.transformAnimation('/a', { speed: 2 }), 'transform_animation', { path: '/a', transform: { speed: 2 } }],
  ['trimVideo', (b) => b.trimVideo('/v', 1, 2), 'trim_video', { path: '/v', start: 1, end: 2 }],
  ['saveMedia', (b) => b.saveMedia('/v', '/o', {}), 'save_media', { path: '/v', outPath: '/o', transform: {} }],
  ['prepareMediaDrag', (b) => b.prepareMediaDrag('/v', {}), 'prepare_media_drag', { path: '/v', transform: {} }],
  ['exportAnimated', (b) => b.exportAnimated('/a.gif', a, null, '/o.gif'), 'export_animated',
    { sourcePath: '/a.gif', annotations: a, crop: null, outPath: '/o.gif' }],
  ['prepareAnimatedDrag', (b) => b.prepareAnimatedDrag('/a.gif', a, rect, 'o.gif'), 'prepare_animated_drag',
    { sourcePath: '/a.gif', annotations: a, crop: rect, fileName: 'o.gif' }],
  ['readPdf', (b) => b.readPdf('/d.pdf'), 'read_pdf', { path: '/d.pdf' }],
  ['exportPdf', (b) => b.exportPdf('/d.pdf', [], '/o.pdf'), 'export_pdf', { sourcePath: '/d.pdf', pages: [], outPath: '/o.pdf' }],
  ['preparePdfDrag', (b) => b.preparePdfDrag('/d.pdf', [], 'o.pdf'), 'prepare_pdf_drag', { sourcePath: '/d.pdf', pages: [], fileName: 'o.pdf' }],
  ['listFolder', (b) => b.listFolder('/f'), 'list_folder', { path: '/f', sort: 'name' }],
  ['listPaths', (b) => b.listPaths(['/a'], 'date'), 'list_paths', { paths: ['/a'], sort: 'date' }],
  ['fileStat', (b) => b.fileStat('/a'), 'file_stat', { path: '/a' }],
  ['watchPaths', (b) => b.watchPaths(['/a']), 'watch_paths', { paths: ['/a'] }],
  ['imageMetadata', (b) => b.imageMetadata('/a'), 'image_metadata', { path: '/a' }],
  ['diagnostics', (b) => b.diagnostics(), 'diagnostics', {}],
  ['takeCrashReport', (b) => b.takeCrashReport(), 'take_crash_report', {}],
  ['logPath', (b) => b.logPath(), 'log_path', {}],
  ['logUiError', (b) => b.logUiError('m'), 'log_ui_error', { message: 'm' }],
  ['updateSupported', (b) => b.updateSupported(), 'update_supported', {}],
  ['updateCheck', (b) => b.updateCheck(), 'update_check', {}],
  ['updateInstall', (b) => b.updateInstall(), 'update_install', {}],
  ['selftestEnabled', (b) => b.selftestEnabled(), 'selftest_enabled', {}],
  ['selftestReport', (b) => b.selftestReport({ ok: true }), 'selftest_report', { report: { ok: true } }],
];

describe('command operations', () => {
  it.each(COMMANDS)('%s', async (_name, operate, command, args) => {
    const shell = fakeShell();
    await operate(createClient(shell.api, { renderEmoji: async () => null }));
    expect(shell.calls).toEqual([{ command, args }]);
    // Explicit nulls survive the trip to JSON; absent keys would not.
    expect(JSON.parse(JSON.stringify(shell.calls[0].args))).toEqual(args);
  });

  // All the core's commands but the two window-frame calls the editor makes itself, and the native
  // open panel, which exists only on macOS.
  it('covers every command the client invokes, with the two it sends internally', () => {
    const commands = new Set([...COMMANDS.map(([, , command]) => command), 'write_pdf_page', 'register_native_emoji', 'set_drag_faded']);
    expect(commands.size).toBe(112);
  });

  it('resolves without a value for commands whose answer reads nothing', async () => {
    const shell = fakeShell(() => ({ ignored: true }));
    await expect(createClient(shell.api).closeImage(1)).resolves.toBeUndefined();
  });

  it('sends a PDF page as a raw body with its path and index in headers', async () => {
    const shell = fakeShell(() => '/stored/page.png');
    const png = new Uint8Array([137, 80, 78, 71]);
    await expect(createClient(shell.api).writePdfPage('/a b/ü.pdf', 3, png)).resolves.toBe('/stored/page.png');
    expect(shell.calls).toEqual([
      { command: 'write_pdf_page', args: png, headers: { 'x-pdf': '%2Fa%20b%2F%C3%BC.pdf', 'x-index': '3' } },
    ]);
  });

  it('asks about media only for the media extensions', async () => {
    const shell = fakeShell(() => ({ kind: 'video' }));
    const client = createClient(shell.api);
    await expect(client.probeMedia('/photos/IMG.JPG')).resolves.toBeNull();
    await expect(client.probeMedia('/photos.gif/notes')).resolves.toBeNull();
    expect(shell.calls).toEqual([]);
    await expect(client.probeMedia('/clips/a.MOV')).resolves.toEqual({ kind: 'video' });
  });

  it('adds the asset address to opened media', async () => {
    const shell = fakeShell(() => ({ duration: 2 }));
    await expect(createClient(shell.api).openMedia('/v/a b.mp4')).resolves.toEqual({
      duration: 2,
      url: 'asset://localhost/%2Fv%2Fa%20b.mp4',
    });
  });

  it('passes a command failure on unchanged', async () => {
    const failure = { code: 'not_found', message: 'no such picture' };
    const shell = fakeShell(() => Promise.reject(failure));
    await expect(createClient(shell.api).openImage('/x')).rejects.toBe(failure);
  });
});

describe('normaliseError', () => {
  it.each([
    [{ code: 'io', message: 'disk full' }, { code: 'io', message: 'disk full' }],
    [{ message: 'no code' }, { code: 'error', message: 'no code' }],
    [{ code: null, message: 'null code' }, { code: 'error', message: 'null code' }],
    [{ code: 'x', message: 42 }, { code: 'x', message: '42' }],
    [new TypeError('Load failed'), { code: 'error', message: 'Load failed' }],
    ['command open_image not found', { code: 'error', message: 'command open_image not found' }],
    [undefined, { code: 'error', message: 'undefined' }],
    [null, { code: 'error', message: 'null' }],
    [{ code: 'io' }, { code: 'error', message: '[object Object]' }],
  ])('%j', (caught, expected) => {
    expect(normaliseError(caught)).toEqual(expected);
  });
});

describe('tiles, frames and thumbnails', () => {
  const answering = (status: number, body = new Uint8Array([1, 2, 3, 4])) =>
    vi.fn(async (_address: string | URL | Request, _init?: RequestInit) => new Response(body, { status }));

  it('fetches a tile with the abort signal and hands on its bytes', async () => {
    const fetch = answering(200);
    const client = createClient(fakeShell().api, { fetch });
    const signal = new AbortController().signal;
    await expect(client.fetchTile(5, 2, 3, 4, signal)).resolves.toEqual(new Uint8Array([1, 2, 3, 4]));
    expect(fetch).toHaveBeenCalledWith('lv://localhost/tile/5/2/3/4', { signal });
  });

  it('turns a failed tile or frame into an "io" error naming it', async () => {
    const client = createClient(fakeShell().api, { fetch: answering(404, new Uint8Array()) });
    await expect(client.fetchTile(5, 2, 3, 4)).rejects.toEqual({ code: 'io', message: 'tile 2/3/4: HTTP 404' });
    await expect(client.fetchFrame(9, 12)).rejects.toEqual({ code: 'io', message: 'frame 12: HTTP 404' });
  });

  it('builds thumbnail addresses without a request', () => {
    const client = createClient(fakeShell().api);
    expect(client.base).toBe('lv://localhost');
    expect(client.thumbUrl(3, 17)).toBe('lv://localhost/thumb/3/17');
  });
});

describe('emoji registration before an export', () => {
  const smile = { id: 'e1', kind: 'emoji', glyph: '1f600' };
  const wave = { id: 'e2', kind: 'emoji', glyph: '1f44b' };

  it('sends each new glyph once, before the export, and nothing the second time', async () => {
    const shell = fakeShell();
    const render = vi.fn(async (glyph: string) => (glyph === '1f600' ? [1, 2] : null));
    const client = createClient(shell.api, { renderEmoji: render });
    await client.copyFlattened(1, [smile, { ...smile, id: 'e3' }, wave]);
    await client.copyFlattened(1, [smile, wave]);
    expect(shell.calls.map((c) => c.command)).toEqual(['register_native_emoji', 'copy_flattened', 'copy_flattened']);
    expect(shell.calls[0].args).toEqual({ items: [{ glyph: '1f600', png: [1, 2] }] });
    expect(render).toHaveBeenCalledTimes(2);
  });

  it('runs the export when registration fails and retries the glyph next time', async () => {
    let refuse = true;
    const shell = fakeShell((command) =>
      command === 'register_native_emoji' && refuse ? Promise.reject({ code: 'invalid', message: 'no' }) : null,
    );
    const render = vi.fn(async () => [9]);
    const client = createClient(shell.api, { renderEmoji: render });
    await client.exportFlattened(1, [smile], '/o.png');
    refuse = false;
    await client.exportFlattened(1, [smile], '/o.png');
    expect(shell.calls.map((c) => c.command)).toEqual([
      'register_native_emoji', 'export_flattened', 'register_native_emoji', 'export_flattened',
    ]);
    expect(render).toHaveBeenCalledTimes(1);
  });
});

describe('startDrag', () => {
  const file = { path: '/tmp/drag/x.png', icon: '/tmp/drag/x.png.drag-preview.png' };

  it('fades the window for the drag and un-fades once when it ends', async () => {
    const shell = fakeShell();
    await createClient(shell.api).startDrag(file);
    expect(shell.calls).toEqual([
      { command: 'set_drag_faded', args: { faded: true } },
      { command: 'drag:start_drag', args: { item: [file.path], icon: file.icon } },
      { command: 'set_drag_faded', args: { faded: false } },
    ]);
  });

  it('un-fades and passes the failure on when the drag cannot start', async () => {
    const shell = fakeShell((command) => (command === 'drag:start_drag' ? Promise.reject('no drag') : null));
    await expect(createClient(shell.api).startDrag(file)).rejects.toBe('no drag');
    expect(shell.calls.at(-1)).toEqual({ command: 'set_drag_faded', args: { faded: false } });
  });

  it('un-fades after the safety delay when the shell never reports the end of the drag', async () => {
    const shell = fakeShell((command) => (command === 'drag:start_drag' ? new Promise(() => undefined) : null));
    const timers: Array<() => void> = [];
    void createClient(shell.api, { setTimeout: (run, ms) => (ms === 60_000 ? timers.push(run) : 0) }).startDrag(file);
    await Promise.resolve();
    expect(shell.calls.filter((c) => c.command === 'set_drag_faded')).toHaveLength(1);
    timers[0]();
    expect(shell.calls.at(-1)).toEqual({ command: 'set_drag_faded', args: { faded: false } });
  });
});

describe('dialogs and the window', () => {
  it.each([
    [(b: Backend) => b.pickFile(), '/a.png', '/a.png'],
    [(b: Backend) => b.pickFile(), null, null],
    [(b: Backend) => b.pickFiles(), '/a.png', ['/a.png']],
    [(b: Backend) => b.pickFiles(), ['/a.png', '/b.png'], ['/a.png', '/b.png']],
    [(b: Backend) => b.pickFiles(), null, []],
    [(b: Backend) => b.pickFolder(), '/dir', '/dir'],
    [(b: Backend) => b.pickSavePath('/x.png', 'webp'), null, null],
  ])('normalises the dialog answer %#', async (operate, answer, expected) => {
    await expect(operate(createClient(fakeShell(() => answer).api))).resolves.toEqual(expected);
  });

  it('offers the open list and the export formats', async () => {
    const shell = fakeShell();
    const client = createClient(shell.api);
    await client.pickFiles();
    await client.pickSavePath(undefined, 'tiff');
    await client.pickMediaSavePath('/v.gif', 'gif');
    expect(shell.calls[0]).toEqual({
      command: 'dialog:open',
      args: { multiple: true, directory: false, filters: [{ name: 'Images', extensions: expect.any(Array) }] },
    });
    expect((shell.calls[0].args as { filters: Array<{ extensions: string[] }> }).filters[0].extensions).toHaveLength(20);
    expect(shell.calls[1].args).toEqual({
      defaultPath: null,
      filters: [
        { name: 'TIFF', extensions: ['tif', 'tiff'] },
        { name: 'PNG', extensions: ['png'] },
        { name: 'JPEG', extensions: ['jpg', 'jpeg'] },
        { name: 'WebP', extensions: ['webp'] },
        { name: 'BMP', extensions: ['bmp'] },
        { name: 'OpenRaster', extensions: ['ora'] },
      ],
    });
    expect(shell.calls[2].args).toEqual({ defaultPath: '/v.gif', filters: [{ name: 'GIF', extensions: ['gif'] }] });
  });

  it('closes the window only when the close-request callback answers true', async () => {
    const shell = fakeShell();
    const client = createClient(shell.api);
    let allow = false;
    await client.onCloseRequested(() => allow);
    shell.raise('window:close-requested', null);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shell.calls).toEqual([]);
    allow = true;
    shell.raise('window:close-requested', null);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shell.calls).toEqual([{ command: 'window:destroy', args: {} }]);
  });
});

describe('events', () => {
  it('listens here or everywhere and hands each callback its part of the payload', async () => {
    const shell = fakeShell();
    const client = createClient(shell.api);
    const got: unknown[] = [];
    await client.onOpenPaths((paths) => got.push(paths));
    await client.onMenuCommand((id) => got.push(id));
    await client.onQuitRequested((unsaved) => got.push(unsaved));
    await client.onCaptureShortcut((mode) => got.push(mode));
    await client.onRecentsChanged((...args: unknown[]) => got.push(args));
    await client.onRecordState((status) => got.push(status));
    shell.raise('open-paths', { paths: ['/a'] });
    shell.raise('menu-command', { id: 'file.open' });
    shell.raise('quit-requested', { unsaved: 2 });
    shell.raise('capture-shortcut', { mode: 'region' });
    shell.raise('recents-changed', null);
    shell.raise('record-state', { phase: 'recording' });
    expect(got).toEqual([['/a'], 'file.open', 2, 'region', [], { phase: 'recording' }]);
    expect(shell.handlers.map((h) => [h.event, h.everywhere])).toEqual([
      ['open-paths', false], ['menu-command', false], ['quit-requested', false],
      ['capture-shortcut', false], ['recents-changed', true], ['record-state', true],
    ]);
  });
});
