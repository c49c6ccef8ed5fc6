import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Backend } from '../backend/client';
import { COMMAND_CALLS } from '../backend/commandCalls';
import { SHELL } from '../shell/pageApi';
import { mockCommands, type MockPage } from './commands';
import { EventBus } from './events';
import { readParams } from './params';
import { GENERATED_PICTURE, SAMPLE_ANIMATION, SAMPLE_FOLDER, SAMPLE_PDF, SAMPLE_VIDEO } from './samples';
import { localStore } from './store';
import { testMock } from './testing';
import { realClock } from './timing';

const PHOTO = `${SAMPLE_FOLDER}/Photo 001.jpg`;

type Check = (value: unknown) => void;

const nothing: Check = (v) => expect(v).toBeUndefined();
const nul: Check = (v) => expect(v).toBeNull();
const is = (type: string): Check => (v) => expect(typeof v).toBe(type);
const keys = (...names: string[]): Check => (v) => expect(Object.keys(v as object)).toEqual(names);
const list = (item: Check): Check => (v) => {
  expect(Array.isArray(v) && v.length > 0).toBe(true);
  (v as unknown[]).forEach(item);
};
const emptyList: Check = (v) => expect(v).toEqual([]);
const both = (...checks: Check[]): Check => (v) => checks.forEach((check) => check(v));
const field = (name: string, check: Check): Check => (v) => check((v as Record<string, unknown>)[name]);

const SUMMARY = keys(
  'docId', 'path', 'fileName', 'format', 'fileSize', 'width', 'height', 'tileSize', 'levels', 'exifOrientation',
  'iccProfile', 'colorConverted', 'sourceBitDepth', 'hasAlpha', 'timings', 'memoryBytes', 'fromCache', 'derived',
);
const LAYER = keys('dataUrl', 'width', 'height');
const DRAG = both(keys('path', 'icon'), field('path', is('string')), field('icon', is('string')));
const PATH = both(is('string'), (v) => expect(v).toMatch(/^\//));
const LISTING = both(keys('listingId', 'folder', 'entries', 'selectedIndex'),
  field('entries', list(keys('path', 'name', 'size', 'modifiedMs', 'width', 'height'))));
const SHORTCUTS = keys('shortcuts', 'errors');

// What each command answers, in the core's shapes, on a fresh stand-in with one photo open.
const ANSWERS: Record<string, Check> = {
  open_image: SUMMARY, close_image: nothing, preload_images: nothing,
  engine_stats: keys('openImages', 'residentBytes', 'budgetBytes', 'tilesServed', 'avgTileMs', 'thumbsServed', 'avgThumbMs'),
  export_flattened: keys('outPath', 'width', 'height', 'renderMs', 'encodeMs', 'bytes', 'redactionsVerified', 'warnings'),
  copy_flattened: keys('width', 'height', 'renderMs', 'redactionsVerified', 'warnings'),
  prepare_drag: DRAG, estimate_export: is('number'), feedback_image: is('string'), region_image: LAYER,
  copy_region: nothing, read_clipboard_text: nul, write_clipboard_text: nothing, new_blank_document: SUMMARY,
  save_document: nothing, open_document: keys('sourcePath', 'annotations', 'crop'), fork_document: PATH,
  capture_capabilities: keys('platform', 'modes', 'systemPicker', 'notes', 'videoModes', 'videoSystemPicker',
    'videoAudio', 'videoSystemAudio', 'videoHidePointer', 'sizedWindow'),
  capture_permission: (v) => expect(v).toBe('granted'), request_capture_permission: (v) => expect(v).toBe('granted'),
  open_capture_settings: nothing, capture_screen: SUMMARY, capture_app_window: SUMMARY,
  sizable_windows: list(keys('id', 'title')), capture_window_at_size: both(keys('summary', 'exact'), field('summary', SUMMARY)),
  request_resize_access: nothing, cancel_capture: nothing, paste_image: SUMMARY, clipboard_image_layer: LAYER,
  recent_list: emptyList, recent_add: nothing, recent_clear: nothing, pref_get: nul, pref_set: nothing,
  recovery_begin: is('string'), recovery_save: nothing, recovery_list: emptyList,
  recovery_restore: (v) => expect(v).toEqual({ code: 'not_found', message: 'recovery session not found' }),
  recovery_discard: nothing,
  take_initial_paths: emptyList, ui_ready: emptyList, new_window: nothing, set_window_dirty: nothing, confirm_quit: nothing,
  window_frame: keys('x', 'y', 'width', 'height'), set_window_frame: nothing,
  center_window: nothing, toggle_full_screen: (v) => expect(v).toBe(true), toggle_fill_screen: (v) => expect(v).toBe(true),
  menu_strings: list(is('string')), set_menu_labels: nothing, capture_shortcuts: SHORTCUTS,
  set_capture_shortcuts: SHORTCUTS, share_services: list(keys('title', 'icon')), share_file: nothing,
  set_desktop_picture: nothing, cloud_folders: list(keys('id', 'name', 'path', 'icon')), open_url: nothing,
  reveal_in_folder: nothing,
  edit_image: both(keys('summary', 'notes'), field('summary', SUMMARY)), detect_document: keys('quad', 'confidence'),
  edit_capabilities: (v) => expect(v).toEqual({ removeBackground: ['flat'], maxPixels: 268435456 }), cancel_edit: nothing,
  recognize_text: list(both(keys('text', 'x', 'y', 'w', 'h', 'words'), field('words', list(keys('text', 'x', 'y', 'w', 'h'))))),
  record_screen: PATH, record_setup: keys('missing', 'command', 'canInstall', 'downloadUrl'), install_record_tools: nothing,
  record_status: nul, pause_recording: nothing, stop_recording: nothing, cancel_recording: nothing, record_windows: nul,
  record_region_picked: nothing, record_screen_picked: nothing, studio_info: nul, studio_camera: nothing,
  studio_camera_full: nothing, studio_draw: nothing, studio_blur: is('boolean'), studio_audio: nothing,
  studio_system_audio: nothing, studio_audio_inputs: list(keys('id', 'name')), studio_audio_input: nothing,
  studio_pointer: nothing,
  probe_media: (v) => expect(v).toEqual({ kind: 'video', format: 'mov', save: 'matrix' }),
  media_url: is('string'),
  load_animation: keys('id', 'width', 'height', 'frameWidth', 'frameHeight', 'delays'),
  edit_animation: PATH, transform_animation: PATH, trim_video: PATH, save_media: nothing, prepare_media_drag: DRAG,
  export_animated: nothing, prepare_animated_drag: DRAG,
  read_pdf: (v) => expect(new TextDecoder().decode(v as ArrayBuffer)).toMatch(/^%PDF-1\.4\n[^]*\/Count 2[^]*%%EOF\n$/),
  export_pdf: keys('standardFont', 'covered', 'flattenedPages', 'lostChars'), prepare_pdf_drag: DRAG,
  list_folder: (v) => expect(v).toEqual({ code: 'not_found', message: '/f does not exist' }),
  list_paths: LISTING, file_stat: (v) => expect(v).toEqual({ exists: false, isDir: false, size: 0, modifiedMs: null }),
  watch_paths: nothing, image_metadata: both(field('entries', list(keys('group', 'tag', 'value'))), (v) =>
    expect(Object.keys(v as object)).toHaveLength(20)),
  diagnostics: is('string'), take_crash_report: nul, log_path: PATH, log_ui_error: nothing, update_supported: is('boolean'),
  update_check: nul, update_install: nothing, selftest_enabled: (v) => expect(v).toBe(false), selftest_report: nothing,
};

// While these run, the stand-in needs a second call to let them end.
const ENDED_BY: Record<string, (b: Backend) => Promise<unknown>> = { record_screen: (b) => b.stopRecording() };

// The commands the client invokes, read from its own source.
function clientCommands(): Set<string> {
  const source = readFileSync(new URL('../backend/client.ts', import.meta.url), 'utf8');
  return new Set([...source.matchAll(/(?:call(?:<[^>]*>)?|run|withEmoji(?:<[^>]*>)?|invoke)\((?:annotations, )?'([a-z][a-z0-9_]*)'/g)]
    .map((m) => m[1]));
}

describe('answers of every command', () => {
  it('answers every command the client invokes, the editor\'s own two and the shell\'s interfaces, and no other', () => {
    const commands = mockCommands({
      events: new EventBus(), clock: realClock, store: localStore(undefined), params: readParams(''), pictures: new Map(),
      page: {} as MockPage, load: async () => new ArrayBuffer(0), showcase: Promise.resolve(null),
    });
    const shellInterfaces = Object.values(SHELL).filter((name) => name !== SHELL.closeRequested && name !== SHELL.fileDrop);
    expect(Object.keys(commands).sort()).toEqual(
      [...clientCommands(), ...shellInterfaces].sort(),
    );
  });

  it('refuses a command it does not know as the core does', async () => {
    await expect(testMock().invoke('no_such_command')).rejects.toEqual({
      code: 'unsupported', message: 'unknown command no_such_command',
    });
  });

  it('checks the answer of every command of the client\'s table', () => {
    const inTable = new Set(COMMAND_CALLS.map(([, , command]) => command));
    const fromClient = clientCommands();
    expect(fromClient.size).toBe(115);
    ['write_pdf_page', 'register_native_emoji', 'set_drag_faded', 'open_media'].forEach((c) => inTable.add(c));
    expect([...inTable].sort()).toEqual([...fromClient].sort());
    expect(Object.keys(ANSWERS).sort()).toEqual([...new Set(COMMAND_CALLS.map(([, , command]) => command))].sort());
  });

  it.each(COMMAND_CALLS)('%s', async (_name, operate, command) => {
    const { backend } = testMock();
    await backend.openImage(PHOTO);
    const answer = operate(backend).then((v) => v, (error: unknown) => error);
    await ENDED_BY[command]?.(backend);
    ANSWERS[command](await answer);
  });
});

describe('the generated picture', () => {
  it('has the core\'s pyramid of 512-pixel tiles', async () => {
    const { backend } = testMock();
    const summary = await backend.openImage(GENERATED_PICTURE);
    expect(summary).toMatchObject({ docId: 1, path: GENERATED_PICTURE, width: 20000, height: 15000, tileSize: 512 });
    const levels = summary.levels as Array<{ width: number; height: number; cols: number; rows: number }>;
    expect(levels.slice(0, 2)).toEqual([
      { width: 20000, height: 15000, cols: 40, rows: 30 },
      { width: 10000, height: 7500, cols: 20, rows: 15 },
    ]);
    expect(levels.at(-1)).toEqual({ width: 313, height: 235, cols: 1, rows: 1 });
    expect(levels).toHaveLength(7);
  });

  it.each([
    ['/Bench 6000x4000.png', 6000, 4000],
    ['/tmp/shot_7x3.PNG', 7, 3],
    ['/a 0x10.png', 20000, 15000],
    ['/a 6000x4000.png.txt', 20000, 15000],
    ['/b6000x4000.png', 20000, 15000],
  ])('opens %s at %d x %d', async (path, width, height) => {
    const { backend } = testMock();
    expect(await backend.openImage(path)).toMatchObject({ width, height });
  });

  // RGBA at (x, y) of a tile `width` pixels wide.
  const pixel = (bytes: Uint8Array, width: number, x: number, y: number) => Array.from(bytes.slice((y * width + x) * 4, (y * width + x) * 4 + 4));

  it.each([
    // level, col, row, tile width and height, a point in it and its colour
    [0, 0, 0, 512, 512, [300, 300], [3, 5, 53, 255]],
    [0, 39, 29, 32, 152, [31, 151], [254, 254, 53, 255]],
    [0, 1, 0, 512, 512, [0, 200], [40, 40, 48, 255]],
    [6, 0, 0, 313, 235, [200, 100], [162, 108, 53, 255]],
    // the first pixel of the label "0/0/0"
    [0, 0, 0, 512, 512, [8, 8], [255, 255, 255, 255]],
  ])('tile %i/%i/%i is %ix%i with the colour of its place', async (level, col, row, w, h, [x, y], rgba) => {
    const { backend } = testMock();
    const { docId } = await backend.openImage(GENERATED_PICTURE);
    const bytes = await backend.fetchTile(docId as number, level, col, row);
    expect(bytes.length).toBe(w * h * 4);
    expect(pixel(bytes, w, x, y)).toEqual(rgba);
  });

  it.each([
    ['a column past the edge', 1, 0, 40, 0, 'tile 0/40/0: HTTP 404'],
    ['a level past the top', 1, 7, 0, 0, 'tile 7/0/0: HTTP 404'],
    ['a negative row', 1, 0, 0, -1, 'tile 0/0/-1: HTTP 404'],
    ['a picture not open', 9, 0, 0, 0, 'tile 0/0/0: HTTP 404'],
  ])('refuses %s as the core does', async (_what, docId, level, col, row, message) => {
    const { backend } = testMock();
    await backend.openImage(GENERATED_PICTURE);
    await expect(backend.fetchTile(docId, level, col, row)).rejects.toEqual({ code: 'io', message });
  });

  it.each([[NaN, 10], [0, 10], [10.5, 3]])('refuses a blank picture of %d×%d', async (width, height) => {
    await expect(testMock().backend.newBlankDocument(width, height, 'white')).rejects.toMatchObject({ code: 'invalid' });
  });

  it('drops a tile whose request was aborted, and forgets a closed picture', async () => {
    const { backend } = testMock();
    const { docId } = await backend.openImage(GENERATED_PICTURE);
    const abort = new AbortController();
    const asked = backend.fetchTile(docId as number, 0, 0, 0, abort.signal);
    abort.abort();
    await expect(asked).rejects.toMatchObject({ name: 'AbortError' });
    await backend.closeImage(docId as number);
    await expect(backend.fetchTile(docId as number, 0, 0, 0)).rejects.toMatchObject({ code: 'io' });
  });
});

describe('samples', () => {
  it('lists a folder of 300 photos, two PDFs, the animated drawing, the video and the generated picture, and selects a file\'s entry', async () => {
    const { backend } = testMock();
    const folder = (await backend.listFolder(SAMPLE_FOLDER)) as { entries: Array<{ name: string }>; selectedIndex: number | null };
    expect(folder.entries).toHaveLength(305);
    expect(folder.entries.filter((e) => e.name.endsWith('.pdf')).map((e) => e.name)).toEqual(['Brochure.pdf', 'Manual.pdf']);
    expect(folder.entries.slice(-3).map((e) => e.name)).toEqual(['Photo 298.jpg', 'Photo 299.jpg', 'Photo 300.jpg']);
    expect(folder.selectedIndex).toBeNull();
    const file = (await backend.listFolder(SAMPLE_PDF)) as typeof folder;
    expect(file.entries[file.selectedIndex as number].name).toBe('Brochure.pdf');
    expect(backend.thumbUrl(1, 4)).toMatch(/^data:image\/svg\+xml,.*%3E5%3C%2Ftext%3E/);
  });

  it('serves the animated drawing\'s frames at the announced size', async () => {
    const { backend } = testMock();
    const info = (await backend.loadAnimation(SAMPLE_ANIMATION)) as { id: number; frameWidth: number; frameHeight: number; delays: number[] };
    expect(info.delays).toHaveLength(12);
    const frame = await backend.fetchFrame(info.id, 11);
    expect(frame.length).toBe(info.frameWidth * info.frameHeight * 4);
    await expect(backend.fetchFrame(info.id, 12)).rejects.toEqual({ code: 'io', message: 'frame 12: HTTP 404' });
  });

  it.each([
    [SAMPLE_VIDEO, { kind: 'video', format: 'mp4', save: 'matrix' }],
    ['/clips/a.WEBM', { kind: 'video', format: 'webm', save: 'ffmpeg' }],
    [SAMPLE_ANIMATION, { kind: 'animated', format: 'gif', save: 'frames' }],
  ])('opens %s as media with its asset address', async (path, probe) => {
    const { backend } = testMock();
    const info = await backend.openMedia(path);
    expect(info).toEqual({ path, fileName: path.slice(path.lastIndexOf('/') + 1), fileSize: 2_400_000, ...probe,
      url: `asset://localhost/${encodeURIComponent(path)}` });
  });

  it('refuses to open a picture as media, as the core does', async () => {
    await expect(testMock().backend.openMedia('/Samples/Photo 001.jpg')).rejects.toEqual({
      code: 'unsupported', message: 'not an animation or a video',
    });
  });

  it('answers readPdf with the address of the "pdf" parameter when given', async () => {
    const bytes = await testMock('?pdf=%2Fdocs%2Fa.pdf').backend.readPdf('/x.pdf');
    expect(new TextDecoder().decode(bytes)).toBe('loaded /docs/a.pdf');
  });
});

describe('layered documents', () => {
  it('open again with what was saved, over the picture they were saved from', async () => {
    const { backend } = testMock();
    const opened = await backend.openImage(PHOTO);
    const arrow = { id: 'a', kind: 'arrow', start: { x: 1, y: 2 }, end: { x: 30, y: 40 }, stroke: { color: { r: 255, g: 0, b: 0, a: 255 }, width: 4 } };
    const crop = { x: 0, y: 0, width: 10, height: 10 };
    await backend.saveDocument(Number(opened.docId), null, [arrow], crop, '/home/me/trip.lorvane');
    expect(await backend.openDocument('/home/me/trip.lorvane')).toEqual({ sourcePath: PHOTO, annotations: [arrow], crop });
  });
});

describe('the site parameter', () => {
  it.each([
    ['site=https%3A%2F%2F127.0.0.1%3A8443%2Fapi', 'https://127.0.0.1:8443'],
    ['site=http%3A%2F%2F127.0.0.1%3A8080', null],
    ['site=javascript%3Aalert(1)', null],
    ['site=not%20an%20address', null],
    ['', null],
  ])('%s names the site %s', (query, site) => {
    expect(readParams(query).site).toBe(site);
  });
});
