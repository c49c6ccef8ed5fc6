// The answers of the stand-in backend, one per command of the core, in the core's shapes.

import type { Json, JsonRecord } from '../backend/records';
import type { InvokeOptions } from '../shell/pageApi';
import { EditSimulator, MAX_PIXELS } from './edits';
import { mediaExportCommands } from './mediaExports';
import type { EventSink } from './events';
import type { MockParams } from './params';
import { pdfPagePath } from './pdfPages';
import { pyramidLevels, TILE_SIZE } from './picture';
import type { RasterPyramid } from './raster';
import { RecordingSimulator } from './recording';
import {
  ANIMATION, GENERATED_PICTURE, pictureSize, SAMPLE_ENTRIES, SAMPLE_FOLDER, SAMPLE_PDF, SAMPLE_VIDEO,
  sampleEntry, sampleMetadata, samplePdf, type SampleEntry,
} from './samples';
import type { Showcase } from './showcase';
import type { MockStore } from './store';
import { pause, type Clock } from './timing';

export interface OpenPicture {
  path: string;
  width: number;
  height: number;
  // Tells the pictures' tiles apart.
  blue: number;
  derived: boolean;
  // A showcase picture's own tiles; others' are drawn.
  pyramid?: RasterPyramid;
  fileSize?: number;
}

// What the stand-in needs of the browser page it runs in.
export interface MockPage {
  // Opens an address in a new tab; `new_window` opens this page again with other paths.
  openTab: (address: string) => void;
  newWindowAddress: (paths: string[]) => string;
  close: () => void;
  setTitle: (title: string) => void;
  frame: () => { x: number; y: number; width: number; height: number };
  screen: () => { width: number; height: number; scale: number };
  // The recording windows the core opens during a take, where the page can show them.
  studio?: MockStudioWindows;
}

export interface MockStudioWindows {
  open(): void;
  close(): void;
  // The drawing window takes the pointer, or lets it through.
  draw(on: boolean): void;
  // Opens or closes the camera bubble.
  camera(show: boolean): void;
}

export interface MockContext {
  events: EventSink;
  clock: Clock;
  store: MockStore;
  params: MockParams;
  pictures: Map<number, OpenPicture>;
  page: MockPage;
  // Loads an address the user named (the "pdf" parameter).
  load: (address: string) => Promise<ArrayBuffer>;
  // The showcase that replaces the generated samples, if one was named and could be served.
  showcase: Promise<Showcase | null>;
}

// Argument objects as the views send them; each answer reads the keys of its command. The views' calls are
// typed where they are made, so the stand-in reads them loosely rather than restating every shape.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Args = Record<string, any>;
export type Handler = (args: Args, options?: InvokeOptions) => unknown;

const TEMP = '/tmp/Lorvane';
const fileName = (path: string) => path.slice(path.lastIndexOf('/') + 1);
const extension = (path: string) => fileName(path).split('.').pop()?.toLowerCase() ?? '';
const notFound = (path: string) => ({ code: 'not_found', message: `${path} does not exist` });
const noPicture = { code: 'invalid', message: 'image is not open' };

// Videos by their extension; every GIF is taken for an animation.
function probeMedia(path: string): JsonRecord | null {
  const ext = extension(path);
  if (['mp4', 'm4v', 'mov', '3gp'].includes(ext)) return { kind: 'video', format: ext, save: 'matrix' };
  if (['webm', 'mkv', 'ogv', 'avi'].includes(ext)) return { kind: 'video', format: ext, save: 'ffmpeg' };
  return ext === 'gif' ? { kind: 'animated', format: ext, save: 'frames' } : null;
}

export function summaryOf(docId: number, picture: OpenPicture): JsonRecord {
  const levels = pyramidLevels(picture.width, picture.height);
  return {
    docId, path: picture.path, fileName: fileName(picture.path),
    format: extension(picture.path) === 'jpg' ? 'jpeg' : extension(picture.path) || 'png',
    fileSize: picture.fileSize ?? sampleEntry(picture.path)?.size ?? picture.width * picture.height,
    width: picture.width, height: picture.height, tileSize: TILE_SIZE,
    levels: levels.map((level) => ({ ...level })),
    exifOrientation: 1, iccProfile: null, colorConverted: false, sourceBitDepth: 8, hasAlpha: false,
    timings: { decodeMs: 0, orientMs: 0, colorMs: 0, pyramidMs: 0, totalMs: 0 },
    memoryBytes: levels.reduce((sum, level) => sum + level.width * level.height * 4, 0),
    fromCache: false, derived: picture.derived,
  };
}

export function mockCommands(ctx: MockContext): Record<string, Handler> {
  const { events, clock, store, params, pictures } = ctx;
  const edits = new EditSimulator(events, clock);
  const recording = new RecordingSimulator(events, clock, (open) => (open ? ctx.page.studio?.open() : ctx.page.studio?.close()));
  let nextDocId = 1;
  let nextListing = 1;
  let fullScreen = false;
  let fillScreen = false;
  let counter = 0;

  const open = (picture: Omit<OpenPicture, 'blue'>) => {
    if (pyramidLevels(picture.width, picture.height).length === 0) {
      throw { code: 'invalid', message: `a picture of ${picture.width}x${picture.height} pixels cannot be made` };
    }
    const docId = nextDocId++;
    const stored = { ...picture, blue: (docId * 53) % 256 };
    pictures.set(docId, stored);
    return summaryOf(docId, stored);
  };
  const entries = async (): Promise<readonly SampleEntry[]> => (await ctx.showcase)?.entries ?? SAMPLE_ENTRIES;
  const entryOf = async (path: string) => (await entries()).find((entry) => entry.path === path);
  const openPath = async (path: string) => {
    const shown = (await ctx.showcase)?.pictures.get(path);
    if (!shown) return open({ path, ...(pageSizes.get(path) ?? pictureSize(path)), derived: false });
    const { width, height } = shown.levels[0];
    return open({ path, width, height, derived: false, pyramid: shown, fileSize: (await entryOf(path))?.size });
  };
  const picture = (docId: unknown) => {
    const found = pictures.get(Number(docId));
    if (!found) throw noPicture;
    return found;
  };
  // The page pictures the PDF view stored, by path: they open at the size they were rendered at.
  const pageSizes = new Map<string, { width: number; height: number }>();
  const tempPath = (name: string) => `${TEMP}/${++counter}/${name}`;
  const dragFile = (name: string) => ({ path: tempPath(name), icon: tempPath(`${name}.drag-preview.png`) });
  const layer = (width: number, height: number) => ({
    // One transparent pixel stands for any picture: the views read only the sizes.
    dataUrl: 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR4nGNgAAIAAAUAAXpeqz8AAAAASUVORK5CYII=',
    width, height,
  });
  const listing = (folder: string, entries: readonly JsonRecord[], selectedIndex: number | null) => ({
    listingId: nextListing++, folder, entries: entries.map((entry) => ({ ...entry })), selectedIndex,
  });
  const recents = () => store.get<JsonRecord[]>('recents', []);
  const shortcutState = () => ({ shortcuts: store.get('shortcuts', {}), errors: [] });
  const capabilities = {
    platform: 'browser', modes: ['screen', 'window', 'region'], systemPicker: false,
    notes: ['Captures in the browser are generated pictures.'], videoModes: ['screen', 'region', 'window'],
    videoSystemPicker: false, videoAudio: true, videoSystemAudio: true, videoHidePointer: true, sizedWindow: true,
  };
  const captured = (title: string) => open({ path: `${title} ${new Date(clock.now()).toISOString()}.png`, width: 2880, height: 1800, derived: true });
  const recoverySessions = () => store.get<JsonRecord[]>('recovery', []);

  return {
    // --- image engine
    open_image: async ({ path }) => {
      await pause(clock, 30);
      // A name ending in ".missing.png" stands for a file removed meanwhile, to see the failure paths.
      if (path.endsWith('.missing.png')) throw notFound(path);
      return openPath(path);
    },
    close_image: ({ docId }) => void pictures.delete(Number(docId)),
    preload_images: () => null,
    engine_stats: () => ({
      openImages: pictures.size, residentBytes: 0, budgetBytes: 2 ** 31, tilesServed: 0, avgTileMs: 0, thumbsServed: 0,
      avgThumbMs: 0,
    }),

    // --- layered documents, export, clipboard and drag-out
    export_flattened: ({ docId, outPath }) => {
      const { width, height } = picture(docId);
      return { outPath, width, height, renderMs: 12, encodeMs: 30, bytes: Math.round(width * height * 0.4), redactionsVerified: true, warnings: [] };
    },
    copy_flattened: ({ docId }) => {
      const { width, height } = picture(docId);
      return { width, height, renderMs: 12, redactionsVerified: true, warnings: [] };
    },
    prepare_drag: ({ docId, fileName: name }) => (picture(docId), dragFile(name)),
    estimate_export: ({ docId }) => {
      const { width, height } = picture(docId);
      return Math.round(width * height * 0.4);
    },
    feedback_image: ({ docId }) => (picture(docId), layer(1, 1).dataUrl.split(',')[1]),
    region_image: ({ docId, rect }) => (picture(docId), layer(Math.round(rect.width), Math.round(rect.height))),
    copy_region: ({ docId }) => void picture(docId),
    read_clipboard_text: () => store.get<Json>('clipboard', null),
    write_clipboard_text: ({ text }) => store.set('clipboard', text),
    new_blank_document: ({ width, height }) => open({ path: 'Untitled.png', width, height, derived: true }),
    // A saved document opens again with what was drawn on it, over the picture it was drawn on.
    save_document: ({ docId, sourcePath, annotations, crop, outPath }) => {
      const source = sourcePath ?? picture(docId).path;
      store.set('documents', { ...store.get<JsonRecord>('documents', {}), [String(outPath)]: { sourcePath: source, annotations, crop } });
    },
    open_document: ({ path }) =>
      store.get<JsonRecord>('documents', {})[String(path)] ?? { sourcePath: tempPath('source.png'), annotations: [], crop: null },
    fork_document: ({ name }) => `${SAMPLE_FOLDER}/${name}.lorvane`,
    register_native_emoji: () => null,

    // --- screen capture
    capture_capabilities: () => capabilities,
    capture_permission: () => 'granted',
    request_capture_permission: () => 'granted',
    open_capture_settings: () => null,
    capture_screen: () => captured('Screenshot'),
    capture_app_window: () => captured('Bug report'),
    sizable_windows: () => [{ id: 101, title: 'Notes — Editor' }, { id: 102, title: 'Terminal' }],
    capture_window_at_size: ({ width, height }) => ({
      summary: open({ path: 'Screenshot.png', width, height, derived: true }), exact: true,
    }),
    request_resize_access: () => null,
    cancel_capture: () => null,
    paste_image: () => captured('Pasted image'),
    clipboard_image_layer: () => layer(640, 480),

    // --- workspace persistence
    recent_list: ({ limit }) => recents().slice(0, Number(limit)),
    recent_add: ({ path, fileType, width, height }) => {
      const entry = { path, fileName: fileName(path), lastOpenedMs: clock.now(), fileType, width, height, exists: true };
      store.set('recents', [entry, ...recents().filter((r) => r.path !== path)].slice(0, 50));
      events.emit('recents-changed');
    },
    recent_clear: () => {
      store.set('recents', []);
      events.emit('recents-changed');
    },
    pref_get: ({ key }) => store.get<JsonRecord>('prefs', {})[key] ?? null,
    pref_set: ({ key, value }) => store.set('prefs', { ...store.get<JsonRecord>('prefs', {}), [key]: value }),
    recovery_begin: () => `session-${clock.now()}`,
    recovery_save: ({ sessionId, items }) => {
      const others = recoverySessions().filter((s) => s.id !== sessionId);
      const infos = (items as JsonRecord[]).map((item) => ({
        key: item.key, sourcePath: item.sourcePath ?? null, fileName: fileName(String(item.sourcePath ?? 'Untitled')),
        annotationCount: Array.isArray(item.annotations) ? item.annotations.length : 0, edited: false,
        sourceMissing: false, sourceChanged: false,
      }));
      store.set('recovery', [{ id: sessionId, createdMs: clock.now(), updatedMs: clock.now(), items: infos }, ...others]);
    },
    recovery_list: () => recoverySessions(),
    recovery_restore: ({ sessionId }) => {
      const session = recoverySessions().find((s) => s.id === sessionId);
      if (!session) throw { code: 'not_found', message: 'recovery session not found' };
      return (session.items as JsonRecord[]).map((item) => ({
        key: item.key, sourcePath: item.sourcePath, fileName: item.fileName, annotations: [], crop: null,
        image: null, sourceChanged: false,
      }));
    },
    recovery_discard: ({ sessionId }) => store.set('recovery', recoverySessions().filter((s) => s.id !== sessionId)),

    // --- desktop shell
    take_initial_paths: () => [...params.open],
    ui_ready: () => [],
    new_window: ({ paths }) => ctx.page.openTab(ctx.page.newWindowAddress(paths)),
    set_window_dirty: () => null,
    confirm_quit: () => null,
    window_frame: () => ctx.page.frame(),
    set_window_frame: () => null,
    center_window: () => null,
    toggle_full_screen: () => {
      fullScreen = !fullScreen;
      events.emit('fullscreen-changed', fullScreen);
      return fullScreen;
    },
    toggle_fill_screen: () => (fillScreen = !fillScreen),
    set_drag_faded: () => null,
    menu_strings: () => ['File', 'Edit', 'View', 'Window', 'Help'],
    set_menu_labels: () => null,
    capture_shortcuts: () => shortcutState(),
    set_capture_shortcuts: ({ shortcuts }) => (store.set('shortcuts', shortcuts), shortcutState()),
    share_services: () => [{ title: 'Mail', icon: null }, { title: 'Messages', icon: null }],
    share_file: () => null,
    set_desktop_picture: () => null,
    cloud_folders: () => [{ id: 'sample-cloud', name: 'Sample Cloud', path: '/Cloud/Sample', icon: null }],
    open_url: ({ url }) => ctx.page.openTab(url),
    reveal_in_folder: () => null,

    // --- image editing
    edit_image: async ({ docId, op }) => {
      const source = picture(docId);
      const size = await edits.run(op, source);
      return { summary: open({ path: source.path, ...size, derived: true }), notes: [] };
    },
    detect_document: ({ docId }) => {
      const { width: w, height: h } = picture(docId);
      const quad = [{ x: w * 0.1, y: h * 0.1 }, { x: w * 0.9, y: h * 0.12 }, { x: w * 0.88, y: h * 0.9 }, { x: w * 0.12, y: h * 0.88 }];
      return { quad, confidence: 0.9 };
    },
    edit_capabilities: () => ({ removeBackground: params.vision ? ['vision', 'flat'] : ['flat'], maxPixels: MAX_PIXELS }),
    cancel_edit: () => edits.cancel(),
    recognize_text: ({ docId }) => {
      picture(docId);
      const word = (text: string, x: number) => ({ text, x, y: 100, w: 40 * text.length, h: 60 });
      return [{ text: 'Sample text', x: 100, y: 100, w: 480, h: 60, words: [word('Sample', 100), word('text', 360)] }];
    },

    // --- screen recording
    record_screen: () => recording.start(),
    record_setup: () => ({ missing: [], command: null, canInstall: false, downloadUrl: null }),
    install_record_tools: () => null,
    record_status: () => recording.status(),
    pause_recording: ({ paused }) => recording.pause(paused),
    stop_recording: () => recording.stop(),
    cancel_recording: () => recording.cancel(),
    record_windows: () =>
      params.pickWindow
        ? [{ rect: { x: 80, y: 60, w: 640, h: 420 }, title: 'Notes — Editor' }, { rect: { x: 760, y: 120, w: 480, h: 360 }, title: 'Terminal' }]
        : null,
    record_region_picked: () => null,
    record_screen_picked: () => null,
    studio_info: () => {
      if (!recording.status()) return null;
      const { width, height, scale } = ctx.page.screen();
      return {
        area: { x: 0, y: 0, w: width, h: height }, scale,
        audio: false, canAudio: true, micDevice: null, systemAudio: false, canSystemAudio: true, camera: false,
        pointer: 'normal', canHidePointer: true,
      };
    },
    studio_camera: ({ show }) => ctx.page.studio?.camera(show === true) ?? null,
    studio_camera_full: () => null,
    studio_draw: ({ on }) => ctx.page.studio?.draw(on === true) ?? null,
    studio_blur: () => true,
    studio_audio: () => null,
    studio_system_audio: () => null,
    studio_audio_inputs: () => [{ id: 'builtin', name: 'Built-in Microphone' }, { id: 'usb', name: 'USB Microphone' }],
    studio_audio_input: () => null,
    studio_pointer: () => null,

    // --- animation and video
    probe_media: ({ path }) => probeMedia(path),
    open_media: ({ path }) => {
      const probe = probeMedia(path);
      if (!probe) throw { code: 'unsupported', message: 'not an animation or a video' };
      return { path, fileName: fileName(path) || 'media', fileSize: 2_400_000, ...probe };
    },
    load_animation: () => ({
      id: 1, width: ANIMATION.width, height: ANIMATION.height, frameWidth: ANIMATION.width, frameHeight: ANIMATION.height,
      delays: [...ANIMATION.delays],
    }),
    edit_animation: ({ path }) => tempPath(fileName(path)),
    transform_animation: ({ path }) => tempPath(fileName(path)),
    trim_video: ({ path }) => tempPath(fileName(path)),
    save_media: () => null,
    // No loopback server here: the asset address stands in for its address.
    media_url: ({ path }) => `asset://localhost/${encodeURIComponent(path)}`,
    ...mediaExportCommands(edits, clock),

    // --- PDF page editing
    // A copy each time: a reader may hand the bytes on to a worker, which leaves them empty here.
    read_pdf: async ({ path }) =>
      (await ctx.showcase)?.documents.get(path)?.slice(0) ?? (params.pdf ? ctx.load(params.pdf) : samplePdf().buffer),
    write_pdf_page: (body, options) => {
      const stored = pdfPagePath(options?.headers ?? {}, body);
      pageSizes.set(stored.path, stored.size);
      return stored.path;
    },
    export_pdf: () => ({ standardFont: 0, covered: 0, flattenedPages: 0, lostChars: 0 }),
    prepare_pdf_drag: ({ fileName: name }) => dragFile(name),

    // --- library browsing
    list_folder: async ({ path }) => {
      await pause(clock, 30);
      const all = await entries();
      const entry = all.find((sample) => sample.path === path);
      if (entry) return listing(SAMPLE_FOLDER, all as unknown as JsonRecord[], all.indexOf(entry));
      if (path !== SAMPLE_FOLDER) throw notFound(path);
      return listing(SAMPLE_FOLDER, all as unknown as JsonRecord[], null);
    },
    list_paths: async ({ paths }) => {
      const listed = await Promise.all((paths as string[]).map(async (path) =>
        (await entryOf(path)) ?? { path, name: fileName(path), size: 0, modifiedMs: null, width: null, height: null }));
      return listing(SAMPLE_FOLDER, listed as unknown as JsonRecord[], listed.length ? 0 : null);
    },
    file_stat: async ({ path }) => {
      const entry = await entryOf(path);
      if (path === SAMPLE_FOLDER) return { exists: true, isDir: true, size: 0, modifiedMs: 0 };
      return entry ? { exists: true, isDir: false, size: entry.size, modifiedMs: entry.modifiedMs } : { exists: false, isDir: false, size: 0, modifiedMs: null };
    },
    watch_paths: () => null,
    image_metadata: ({ path }) => sampleMetadata(path),

    // --- support
    diagnostics: () => 'Lorvane in a browser, without the core',
    take_crash_report: () => (params.crash ? 'Sample crash report\nThread 0 crashed' : null),
    log_path: () => '/tmp/Lorvane/lorvane.log',
    log_ui_error: ({ message }) => console.warn('[ui error]', message),
    update_supported: () => true,
    update_check: () => (params.update ? { version: '9.9.9', currentVersion: '0.1.0', notes: 'A sample update.' } : null),
    update_install: () => null,
    selftest_enabled: () => params.selftest,
    selftest_report: ({ report }) => console.info('[self-test]', report),

    // --- the shell's own interfaces
    'dialog:open': ({ multiple, directory }) =>
      directory ? SAMPLE_FOLDER : multiple ? [GENERATED_PICTURE, SAMPLE_PDF, SAMPLE_VIDEO] : GENERATED_PICTURE,
    'dialog:save': ({ defaultPath }) => defaultPath ?? `${SAMPLE_FOLDER}/Export.png`,
    'drag:start_drag': () => pause(clock, 30),
    'window:available_monitors': () => [{ name: 'Screen 1' }, { name: 'Screen 2' }],
    'window:destroy': () => ctx.page.close(),
    'window:set_title': ({ title }) => ctx.page.setTitle(title),
    'window:is_fullscreen': () => fullScreen,
    'window:scale_factor': () => 1,
    'window:current_monitor': () => ({ name: 'Screen 1', position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 }),
    // Only the recording windows place themselves; the stand-in's own page stays where it is.
    'window:set_position': () => null,
    'window:set_size': () => null,
    'window:start_dragging': () => null,
    'window:cursor_position': () => ({ x: 0, y: 0 }),
  };
}
