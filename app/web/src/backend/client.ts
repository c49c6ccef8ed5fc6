// The command client: the one object through which every view talks to the native core. Each
// operation names its command and sends its arguments under the core's exact keys; keys that the
// core reads as optional are sent as explicit nulls, because an absent value would drop the key.

import { SHELL, type PageApi, type ShellEvent, type Unlisten } from '../shell/pageApi';
import { EmojiRegistry, renderEmojiWithCanvas, type EmojiRenderer } from './emoji';
import { ioError } from './errors';
import { exportFilters, isMediaPath, OPEN_EXTENSIONS, type DialogFilter } from './fileTypes';
import type {
  Annotation,
  DragFile,
  EditProgress,
  FsChange,
  ImageSummary,
  Json,
  JsonRecord,
  MediaInfo,
  Rect,
  RecentFacts,
  RegionShape,
} from './records';
import type { FrameRequest, WindowFrame } from '../main/windowEdges';

export interface ClientOptions {
  fetch?: typeof fetch;
  renderEmoji?: EmojiRenderer;
  setTimeout?: (run: () => void, ms: number) => unknown;
  clearTimeout?: (handle: unknown) => void;
}

const DRAG_SAFETY_MS = 60_000;

type Opt<T> = T | null | undefined;

// A screen as the shell describes it: physical pixels and the factor to logical points.
interface MonitorAnswer {
  position: { x: number; y: number };
  size: { width: number; height: number };
  scaleFactor: number;
}

export function createClient(api: PageApi, options: ClientOptions = {}) {
  const fetchBytes = options.fetch ?? ((input, init) => fetch(input, init));
  const later = options.setTimeout ?? ((run, ms) => setTimeout(run, ms));
  const cancelLater = options.clearTimeout ?? ((handle) => clearTimeout(handle as number));
  const base = api.convertFileSrc('', 'lv').replace(/\/$/, '');

  const call = <T = Json>(command: string, args: object = {}) => api.invoke(command, args) as Promise<T>;
  const run = async (command: string, args: object = {}) => {
    await api.invoke(command, args);
  };

  const emoji = new EmojiRegistry(options.renderEmoji ?? renderEmojiWithCanvas, (items) =>
    api.invoke('register_native_emoji', { items }),
  );
  // The operations whose pictures hold emoji send the emoji's bitmaps first.
  const withEmoji = async <T>(annotations: readonly Annotation[], command: string, args: object) => {
    await emoji.registerFor(annotations);
    return call<T>(command, args);
  };

  const bytes = async (address: string, failure: (status: number) => string, signal?: AbortSignal) => {
    const response = await fetchBytes(address, signal ? { signal } : undefined);
    if (!response.ok) throw ioError(failure(response.status));
    return new Uint8Array(await response.arrayBuffer());
  };

  const here = <P>(event: string, take: (payload: P) => void): Promise<Unlisten> =>
    api.listen(event, (e: ShellEvent) => take(e.payload as P));
  const everywhere = <P>(event: string, take: (payload: P) => void): Promise<Unlisten> =>
    api.listenEverywhere(event, (e: ShellEvent) => take(e.payload as P));

  const openDialog = (args: { multiple: boolean; directory: boolean; filters: DialogFilter[] }) =>
    api.invoke(SHELL.openDialog, args) as Promise<string | string[] | null>;
  const saveDialog = async (defaultPath: Opt<string>, filters: DialogFilter[]) =>
    ((await api.invoke(SHELL.saveDialog, { defaultPath: defaultPath ?? null, filters })) as string | null) ?? null;
  const imagesFilter = () => [{ name: 'Images', extensions: [...OPEN_EXTENSIONS] }];

  const startDrag = async (file: DragFile) => {
    const fade = (faded: boolean) => api.invoke('set_drag_faded', { faded }).catch(() => undefined);
    let faded = true;
    const unfade = () => {
      if (!faded) return;
      faded = false;
      cancelLater(timer);
      void fade(false);
    };
    void fade(true);
    const timer = later(unfade, DRAG_SAFETY_MS);
    // The shell answers once the drag is over (dropped or cancelled) and refuses when it cannot start.
    try {
      await api.invoke(SHELL.startDrag, { item: [file.path], icon: file.icon });
    } finally {
      unfade();
    }
  };

  return {
    isMock: false,
    base,

    // --- image engine
    openImage: (path: string) => call<ImageSummary>('open_image', { path }),
    closeImage: (docId: number) => run('close_image', { docId }),
    preloadImages: (paths: string[]) => run('preload_images', { paths }),
    engineStats: () => call('engine_stats'),
    // The system's colour picture of an emoji (a PNG data address), or null when it draws none.
    emojiPicture: (glyph: string) => emoji.picture(glyph),

    // --- layered documents, flattened export, clipboard and drag-out
    exportFlattened: (
      docId: number, annotations: Annotation[], outPath: string, crop?: Opt<Rect>, options?: Opt<JsonRecord>, pad?: Opt<Json>,
    ) =>
      withEmoji(annotations, 'export_flattened', {
        docId, annotations, outPath, crop: crop ?? null, options: options ?? null, pad: pad ?? null,
      }),
    copyFlattened: (docId: number, annotations: Annotation[], crop?: Opt<Rect>, pad?: Opt<Json>) =>
      withEmoji(annotations, 'copy_flattened', { docId, annotations, crop: crop ?? null, pad: pad ?? null }),
    prepareDrag: (
      docId: number, annotations: Annotation[], fileName: string, crop?: Opt<Rect>, options?: Opt<JsonRecord>, pad?: Opt<Json>,
    ) =>
      withEmoji<DragFile>(annotations, 'prepare_drag', {
        docId, annotations, crop: crop ?? null, fileName, options: options ?? null, pad: pad ?? null,
      }),
    estimateExport: (docId: number, annotations: Annotation[], crop: Rect | null, options: JsonRecord | null, pad?: Opt<Json>) =>
      withEmoji<number>(annotations, 'estimate_export', { docId, annotations, crop, options, pad: pad ?? null }),
    feedbackImage: (docId: number, annotations: Annotation[], crop: Rect | null, pad: Json) =>
      withEmoji<string>(annotations, 'feedback_image', { docId, annotations, crop, pad }),
    regionImage: (docId: number, rect: Rect, shape: RegionShape = 'rect') => call('region_image', { docId, rect, shape }),
    copyRegion: (docId: number, rect: Rect, shape: RegionShape = 'rect') => run('copy_region', { docId, rect, shape }),
    readClipboardText: () => call<string | null>('read_clipboard_text'),
    writeClipboardText: (text: string) => run('write_clipboard_text', { text }),
    newBlankDocument: (width: number, height: number, background: Json) =>
      call<ImageSummary>('new_blank_document', { width, height, background }),
    saveDocument: (docId: number, sourcePath: string | null, annotations: Annotation[], crop: Rect | null, outPath: string) =>
      run('save_document', { docId, sourcePath, annotations, crop, outPath }),
    openDocument: (path: string) => call('open_document', { path }),
    forkDocument: (docId: number, sourcePath: string | null, annotations: Annotation[], crop: Rect | null, name: string) =>
      call<string>('fork_document', { docId, sourcePath, annotations, crop, name }),

    // --- screen capture
    captureCapabilities: () => call('capture_capabilities'),
    capturePermission: () => call<string>('capture_permission'),
    requestCapturePermission: () => call<string>('request_capture_permission'),
    openCaptureSettings: () => run('open_capture_settings'),
    captureScreen: (mode: 'screen' | 'window' | 'region', hideWindow: boolean) =>
      call<ImageSummary | null>('capture_screen', { mode, hideWindow }),
    captureAppWindow: () => call<ImageSummary | null>('capture_app_window'),
    sizableWindows: () => call<Json[]>('sizable_windows'),
    captureWindowAtSize: (id: number, width: number, height: number, restore: boolean, hideWindow: boolean) =>
      call('capture_window_at_size', { id, width, height, restore, hideWindow }),
    requestResizeAccess: () => run('request_resize_access'),
    cancelCapture: () => run('cancel_capture'),
    pasteImage: () => call<ImageSummary | null>('paste_image'),
    clipboardImageLayer: () => call('clipboard_image_layer'),

    // --- workspace persistence
    recentList: (limit = 20) => call<Json[]>('recent_list', { limit }),
    recentAdd: (path: string, facts?: RecentFacts) =>
      run('recent_add', {
        path, fileType: facts?.fileType ?? null, width: facts?.width ?? null, height: facts?.height ?? null,
      }),
    recentClear: () => run('recent_clear'),
    prefGet: (key: string) => call('pref_get', { key }),
    prefSet: (key: string, value: Json) => run('pref_set', { key, value }),
    recoveryBegin: () => call<string>('recovery_begin'),
    recoverySave: (sessionId: string, items: Json[]) => run('recovery_save', { sessionId, items }),
    recoveryList: () => call<Json[]>('recovery_list'),
    recoveryRestore: (sessionId: string) => call<Json[]>('recovery_restore', { sessionId }),
    recoveryDiscard: (sessionId: string) => run('recovery_discard', { sessionId }),

    // --- desktop shell
    takeInitialPaths: () => call<string[]>('take_initial_paths'),
    uiReady: () => call<string[]>('ui_ready'),
    newWindow: (paths: string[] = []) => run('new_window', { paths }),
    setWindowDirty: (count: number) => run('set_window_dirty', { count }),
    confirmQuit: () => run('confirm_quit'),
    windowFrame: () => call<WindowFrame>('window_frame'),
    setWindowFrame: (frame: FrameRequest) => run('set_window_frame', frame),
    centerWindow: () => run('center_window'),
    toggleFullscreen: () => call<boolean>('toggle_full_screen'),
    toggleFillScreen: () => call<boolean>('toggle_fill_screen'),
    menuStrings: () => call<string[]>('menu_strings'),
    setMenuLabels: (labels: Record<string, string>) => run('set_menu_labels', { labels }),
    captureShortcuts: () => call('capture_shortcuts'),
    setCaptureShortcuts: (shortcuts: JsonRecord) => call('set_capture_shortcuts', { shortcuts }),
    shareServices: () => call<Json[]>('share_services'),
    shareFile: (title: string, path: string) => run('share_file', { title, path }),
    setDesktopPicture: (path: string) => run('set_desktop_picture', { path }),
    cloudFolders: () => call<Json[]>('cloud_folders'),
    openUrl: (url: string) => run('open_url', { url }),
    revealInFolder: (path: string) => run('reveal_in_folder', { path }),

    // --- image editing
    editImage: (docId: number, op: JsonRecord, region?: Opt<Rect>, shape?: Opt<RegionShape>) =>
      call('edit_image', {
        docId, op, region: region ?? null, regionShape: region ? (shape ?? 'rect') : null,
      }),
    detectDocument: (docId: number) => call('detect_document', { docId }),
    editCapabilities: () => call('edit_capabilities'),
    cancelEdit: () => run('cancel_edit'),
    recognizeText: (docId: number) => call<Json[]>('recognize_text', { docId }),

    // --- screen recording
    recordScreen: (mode: string, hideWindow: boolean, options: JsonRecord, sized?: Opt<JsonRecord>) =>
      call<string | null>('record_screen', { mode, hideWindow, options, sized: sized ?? null }),
    recordSetup: () => call('record_setup'),
    installRecordTools: () => run('install_record_tools'),
    recordStatus: () => call('record_status'),
    pauseRecording: (paused: boolean) => run('pause_recording', { paused }),
    stopRecording: () => run('stop_recording'),
    cancelRecording: () => run('cancel_recording'),
    recordWindows: () => call<Json[] | null>('record_windows'),
    recordRegionPicked: (rect: Opt<JsonRecord>) => run('record_region_picked', { rect: rect ?? null }),
    recordScreenPicked: (chosen: Json) => run('record_screen_picked', { chosen }),
    studioInfo: () => call('studio_info'),
    studioCamera: (show: boolean) => run('studio_camera', { show }),
    studioCameraFull: (full: boolean) => run('studio_camera_full', { full }),
    studioDraw: (on: boolean) => run('studio_draw', { on }),
    studioBlur: (boxes: Json[]) => call<boolean>('studio_blur', { boxes }),
    studioAudio: (on: boolean) => run('studio_audio', { on }),
    studioSystemAudio: (on: boolean) => run('studio_system_audio', { on }),
    studioAudioInputs: () => call<Json[]>('studio_audio_inputs'),
    studioAudioInput: (id: Opt<string>) => run('studio_audio_input', { id: id ?? null }),
    studioPointer: (pointer: 'hidden' | 'normal' | 'big') => run('studio_pointer', { pointer }),

    // --- animation and video
    probeMedia: async (path: string) => (isMediaPath(path) ? call('probe_media', { path }) : null),
    // The web engine's media player reads only http(s) addresses, so a video plays from the core's
    // loopback media server; pictures (animations, stills) load from the asset scheme like any other.
    openMedia: async (path: string): Promise<MediaInfo> => {
      const info = await call<JsonRecord>('open_media', { path });
      return { ...info, url: info.kind === 'video' ? await call<string>('media_url', { path }) : api.convertFileSrc(path) };
    },
    mediaUrl: (path: string) => call<string>('media_url', { path }),
    loadAnimation: (path: string) => call('load_animation', { path }),
    editAnimation: (path: string, op: JsonRecord) => call<string>('edit_animation', { path, op }),
    transformAnimation: (path: string, transform: JsonRecord) => call<string>('transform_animation', { path, transform }),
    trimVideo: (path: string, start: number, end: number) => call<string>('trim_video', { path, start, end }),
    saveMedia: (path: string, outPath: string, transform: JsonRecord) => run('save_media', { path, outPath, transform }),
    prepareMediaDrag: (path: string, transform: JsonRecord) => call<DragFile>('prepare_media_drag', { path, transform }),
    exportAnimated: async (sourcePath: string, annotations: Annotation[], crop: Rect | null, outPath: string) => {
      await withEmoji(annotations, 'export_animated', { sourcePath, annotations, crop, outPath });
    },
    prepareAnimatedDrag: (sourcePath: string, annotations: Annotation[], crop: Rect | null, fileName: string) =>
      withEmoji<DragFile>(annotations, 'prepare_animated_drag', { sourcePath, annotations, crop, fileName }),

    // --- PDF page editing
    readPdf: (path: string) => call<ArrayBuffer>('read_pdf', { path }),
    writePdfPage: (pdfPath: string, index: number, png: Uint8Array | ArrayBuffer) =>
      api.invoke('write_pdf_page', png, {
        headers: { 'x-pdf': encodeURIComponent(pdfPath), 'x-index': String(index) },
      }) as Promise<string>,
    exportPdf: (sourcePath: string, pages: Json[], outPath: string) => call('export_pdf', { sourcePath, pages, outPath }),
    preparePdfDrag: (sourcePath: string, pages: Json[], fileName: string) =>
      call<DragFile>('prepare_pdf_drag', { sourcePath, pages, fileName }),

    // --- library browsing
    listFolder: (path: string, sort = 'name') => call('list_folder', { path, sort }),
    listPaths: (paths: string[], sort: string) => call('list_paths', { paths, sort }),
    fileStat: (path: string) => call('file_stat', { path }),
    watchPaths: (paths: string[]) => run('watch_paths', { paths }),
    imageMetadata: (path: string) => call('image_metadata', { path }),

    // --- support
    // The page's built-in configuration, as the shell hands it over.
    version: api.version,
    site: api.site,
    // A request to the product's web site (the feedback service), through the fetch a stand-in may answer.
    fetchSite: (path: string, init: RequestInit) => fetchBytes(`${api.site}${path}`, init),
    diagnostics: () => call<string>('diagnostics'),
    takeCrashReport: () => call<string | null>('take_crash_report'),
    logPath: () => call<string>('log_path'),
    logUiError: (message: string) => run('log_ui_error', { message }),
    updateSupported: () => call<boolean>('update_supported'),
    updateCheck: () => call('update_check'),
    updateInstall: () => run('update_install'),
    selftestEnabled: () => call<boolean>('selftest_enabled'),
    selftestReport: (report: Json) => run('selftest_report', { report }),

    // --- raw data through the lv: scheme
    fetchTile: (docId: number, level: number, col: number, row: number, signal?: AbortSignal) =>
      bytes(`${base}/tile/${docId}/${level}/${col}/${row}`, (status) => `tile ${level}/${col}/${row}: HTTP ${status}`, signal),
    fetchFrame: (id: number | string, index: number) =>
      bytes(`${base}/frame/${id}/${index}`, (status) => `frame ${index}: HTTP ${status}`),
    thumbUrl: (listingId: number | string, index: number) => `${base}/thumb/${listingId}/${index}`,

    // --- drag-out, dialogs and the window
    startDrag,
    pickFile: async () => {
      const chosen = await openDialog({ multiple: false, directory: false, filters: imagesFilter() });
      return (Array.isArray(chosen) ? chosen[0] : chosen) ?? null;
    },
    pickFiles: async () => {
      const chosen = await openDialog({ multiple: true, directory: false, filters: imagesFilter() });
      return chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen];
    },
    pickFolder: async () => {
      const chosen = await openDialog({ multiple: false, directory: true, filters: [] });
      return (Array.isArray(chosen) ? chosen[0] : chosen) ?? null;
    },
    pickSavePath: (defaultPath: Opt<string>, format?: string) => saveDialog(defaultPath, exportFilters(format)),
    pickMediaSavePath: (defaultPath: Opt<string>, ext: string) =>
      saveDialog(defaultPath, [{ name: ext.toUpperCase(), extensions: [ext] }]),
    pickPdfSavePath: (defaultPath: Opt<string>) => saveDialog(defaultPath, [{ name: 'PDF', extensions: ['pdf'] }]),
    pickDocumentSavePath: (defaultPath: Opt<string>) =>
      saveDialog(defaultPath, [{ name: 'Lorvane document', extensions: ['lorvane'] }]),
    screenCount: async () => ((await api.invoke(SHELL.monitors)) as unknown[]).length,
    closeWindow: () => run(SHELL.destroyWindow),
    setWindowTitle: (title: string) => run(SHELL.setTitle, { title }),
    isFullScreen: () => api.invoke(SHELL.isFullScreen) as Promise<boolean>,
    scaleFactor: () => api.invoke(SHELL.scaleFactor) as Promise<number>,
    // The screen the window is on, its size in device pixels; null when the desktop names none.
    currentMonitor: () => api.invoke(SHELL.currentMonitor) as Promise<{ size: { width: number; height: number } } | null>,
    startWindowDrag: () => run(SHELL.startDragging),
    // The screen the window is on, in logical points; null when the desktop names none.
    monitorFrame: async () => {
      const m = (await api.invoke(SHELL.currentMonitor)) as MonitorAnswer | null;
      if (!m) return null;
      const k = m.scaleFactor > 0 ? m.scaleFactor : 1;
      return { x: m.position.x / k, y: m.position.y / k, w: m.size.width / k, h: m.size.height / k };
    },
    setWindowPlace: (x: number, y: number) => run(SHELL.setPosition, { x, y }),
    setWindowSize: (width: number, height: number) => run(SHELL.setSize, { width, height }),
    // Where the pointer is on the desktop, in logical points.
    cursorPosition: async () => {
      const at = (await api.invoke(SHELL.cursorPosition)) as { x: number; y: number };
      const scale = window.devicePixelRatio || 1;
      return { x: at.x / scale, y: at.y / scale };
    },
    onFileDrop: (take: (paths: string[]) => void) =>
      here<{ paths: string[] }>(SHELL.fileDrop, (payload) => take(payload.paths)),
    // The callback answers true to let the window close; false or nothing keeps it open.
    onCloseRequested: (decide: () => boolean | void | Promise<boolean | void>) =>
      here(SHELL.closeRequested, async () => {
        if ((await decide()) === true) await run(SHELL.destroyWindow);
      }),

    // --- events from the core
    onEditProgress: (take: (progress: EditProgress) => void) => here('edit-progress', take),
    onFullscreenChanged: (take: (fullScreen: boolean) => void) => here('fullscreen-changed', take),
    onFsChange: (take: (change: FsChange) => void) => here('fs-change', take),
    onRecordState: (take: (status: JsonRecord) => void) => everywhere('record-state', take),
    onRecordHover: (take: (screen: number) => void) => everywhere('record-hover', take),
    onRecordPointer: (take: (pointer: { x: number; y: number } | null) => void) => here('record-pointer', take),
    onCaptureShortcut: (take: (mode: string) => void) =>
      here<{ mode: string }>('capture-shortcut', (payload) => take(payload.mode)),
    onRecordShortcut: (take: (mode: string) => void) =>
      here<{ mode: string }>('record-shortcut', (payload) => take(payload.mode)),
    onRecentsChanged: (take: () => void) => everywhere('recents-changed', () => take()),
    onOpenPaths: (take: (paths: string[]) => void) =>
      here<{ paths: string[] }>('open-paths', (payload) => take(payload.paths)),
    // The id is checked by the listener: a payload is what the shell sent, not what it should have.
    onMenuCommand: (take: (id: unknown) => void) => here<{ id?: unknown } | null>('menu-command', (payload) => take(payload?.id)),
    onUpdateProgress: (take: (progress: JsonRecord) => void) => everywhere('update-progress', take),
    onQuitRequested: (take: (unsaved: number) => void) =>
      here<{ unsaved: number }>('quit-requested', (payload) => take(payload.unsaved)),

    // --- any event: the recording views' own channels ("studio-...")
    listenHere: <P = Json>(event: string, take: (payload: P) => void) => here(event, take),
    listenEverywhere: <P = Json>(event: string, take: (payload: P) => void) => everywhere(event, take),
    emitTo: async (label: string, event: string, payload?: Json) => {
      await api.emitTo(label, event, payload);
    },
  };
}

export type Backend = ReturnType<typeof createClient>;
