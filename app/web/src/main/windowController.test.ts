import { describe, expect, it, vi, type Mock } from 'vitest';
import { LAST_IMAGE_KEY, type RecordStorage } from './lastOpened';
import { memoryStorage, storedRecord } from './recordStorageFixture';
import { WindowController, type WindowCalls } from './windowController';
import { fillPlaceholders } from '../i18n/localiser';

const picture = (docId: number, path: string) => ({ docId, path, fileName: path.split('/').pop()!, width: 10, height: 10 });

// What a plain file without a known format adds to the recent files.
const recent = (path: string) => [path, { fileType: null, width: 10, height: 10 }];

let listings = 0;
const listingOf = (folder: string, paths: string[], selectedIndex: number | null) => ({
  listingId: ++listings,
  folder,
  entries: paths.map((path) => ({ path, name: path.split('/').pop()!, size: 1, modifiedMs: 0, width: 10, height: 10 })),
  selectedIndex,
});

// The shown confirmation's title as an English interface shows it: the key with its values filled in.
const shownTitle = (controller: WindowController) => {
  const shown = controller.dialogs.shown;
  return shown && fillPlaceholders(shown.title, shown.values);
};

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function setUp(over: Partial<Record<keyof WindowCalls, Mock>> = {}, storage?: RecordStorage) {
  const handlers: { openPaths?: (paths: string[]) => void; drop?: (paths: string[]) => void; quit?: (n: number) => void } = {};
  const calls = {
    openImage: vi.fn(async (path: string) => picture(1, path)),
    // A file lists its folder with itself selected.
    listFolder: vi.fn(async (path: string) => listingOf(path.replace(/\/[^/]*$/, ''), [path], 0)),
    listPaths: vi.fn(async (paths: string[]) => listingOf('', paths, 0)),
    preloadImages: vi.fn(async () => undefined),
    closeImage: vi.fn(async () => undefined),
    setWindowDirty: vi.fn(async () => undefined),
    confirmQuit: vi.fn(async () => undefined),
    recentAdd: vi.fn(async () => undefined),
    selftestEnabled: vi.fn(async () => false),
    takeInitialPaths: vi.fn(async () => [] as string[]),
    uiReady: vi.fn(async () => [] as string[]),
    onOpenPaths: vi.fn(async (take: (paths: string[]) => void) => { handlers.openPaths = take; return () => undefined; }),
    onFileDrop: vi.fn(async (take: (paths: string[]) => void) => { handlers.drop = take; return () => undefined; }),
    onQuitRequested: vi.fn(async (take: (n: number) => void) => { handlers.quit = take; return () => undefined; }),
    onCloseRequested: vi.fn(async () => () => undefined),
    closeWindow: vi.fn(async () => undefined),
    fileStat: vi.fn(async () => ({ exists: true, isDir: false, size: 1, modifiedMs: 0 })),
    ...over,
  } as Record<keyof WindowCalls, Mock>;
  return { calls, handlers, controller: new WindowController(calls as unknown as WindowCalls, undefined, storage) };
}

it('listens for forwarded paths before telling the core it is ready, and browses the launch paths', async () => {
  const order: string[] = [];
  const { calls, controller } = setUp({
    onOpenPaths: vi.fn(async () => { order.push('listen'); return () => undefined; }),
    takeInitialPaths: vi.fn(async () => { order.push('take'); return ['/a.png', '/b.png']; }),
    uiReady: vi.fn(async () => { order.push('ready'); return []; }),
  });
  await controller.start();
  expect(order).toEqual(['listen', 'take', 'ready']);
  expect(calls.listPaths.mock.calls).toEqual([[['/a.png', '/b.png'], 'name']]);
  expect(calls.openImage.mock.calls).toEqual([['/a.png']]);
  expect(controller.workspace.current?.path).toBe('/a.png');
  expect(controller.workspace.browsing).toMatchObject({ index: 0, filmstrip: true, virtualBase: ['/a.png', '/b.png'] });
  expect(calls.recentAdd.mock.calls).toEqual([recent('/a.png')]);
  expect(calls.preloadImages.mock.calls).toEqual([[['/b.png']]]);
  expect(calls.setWindowDirty.mock.calls).toEqual([[0]]);
  expect(controller.busy).toBe(false);
});

it('opens the paths ui_ready queued when take_initial_paths fails', async () => {
  const { calls, controller } = setUp({
    takeInitialPaths: vi.fn(async () => Promise.reject({ code: 'error', message: 'command take_initial_paths not found' })),
    uiReady: vi.fn(async () => ['/q.png']),
  });
  await controller.start();
  expect(calls.openImage.mock.calls).toEqual([['/q.png']]);
  expect(controller.notifications.entries.map((e) => e.detail)).toEqual(['command take_initial_paths not found']);
});

it('shows only the second of two quick opens and closes the first picture', async () => {
  const first = deferred<ReturnType<typeof picture>>();
  const { calls, controller } = setUp({
    openImage: vi.fn((path: string) => (path === '/first.png' ? first.promise : Promise.resolve(picture(2, path)))),
  });
  const slow = controller.openPath('/first.png');
  // The first picture is being opened when the second open starts.
  await vi.waitFor(() => expect(calls.openImage).toHaveBeenCalledWith('/first.png'));
  await controller.openPath('/second.png');
  first.resolve(picture(1, '/first.png'));
  await slow;
  expect(controller.workspace.current?.path).toBe('/second.png');
  expect(calls.closeImage.mock.calls).toEqual([[1]]);
  expect(calls.recentAdd.mock.calls).toEqual([recent('/second.png')]);
  expect(controller.busy).toBe(false);
});

it.each([
  ['a folder shows its first picture and is remembered as a folder', '/p/trip/',
    listingOf('/p/trip', ['/p/trip/a.jpg', '/p/trip/b.jpg'], null),
    [['/p/trip/a.jpg']], [recent('/p/trip/a.jpg'), ['/p/trip', { fileType: 'folder' }]]],
  ['a file of a kind the listing leaves out opens as itself', '/p/x.heic',
    listingOf('/p', ['/p/a.jpg'], null), [['/p/x.heic']], [recent('/p/x.heic')]],
])('%s', async (_what, path, listing, opened, recents) => {
  const { calls, controller } = setUp({ listFolder: vi.fn(async () => listing) });
  await controller.openPath(path);
  expect(calls.openImage.mock.calls).toEqual(opened);
  expect(calls.recentAdd.mock.calls).toEqual(recents);
  expect(controller.busy).toBe(false);
});

it('opens a path whose folder cannot be listed as a picture, and reports the image engine\'s error', async () => {
  const { calls, controller } = setUp({
    listFolder: vi.fn(async () => Promise.reject({ code: 'io', message: 'Permission denied' })),
    openImage: vi.fn(async () => Promise.reject({ code: 'not_found', message: '/locked/a.png does not exist' })),
  });
  await controller.openPath('/locked/a.png');
  expect(calls.openImage.mock.calls).toEqual([['/locked/a.png']]);
  expect(controller.error).toEqual({
    code: 'not_found', message: '/locked/a.png does not exist',
    sentence: [{ text: '“{name}” could not be opened.', values: { name: 'a.png' } }, { text: 'The file is no longer there.' }],
  });
});

it('tells of a folder without pictures in the banner only', async () => {
  const { calls, controller } = setUp({ listFolder: vi.fn(async () => listingOf('/p/empty', [], null)) });
  await controller.openPath('/p/empty');
  expect(controller.error).toEqual({ code: 'invalid', message: 'No supported images in that folder.' });
  expect(controller.notifications.entries).toEqual([]);
  expect(calls.openImage).not.toHaveBeenCalled();
  expect(controller.busy).toBe(false);
});

it('opens the paths of files dropped on the window', async () => {
  const { calls, handlers, controller } = setUp();
  await controller.start();
  handlers.drop!(['/d/dropped.png']);
  await vi.waitFor(() => expect(controller.workspace.current?.path).toBe('/d/dropped.png'));
  expect(calls.openImage.mock.calls).toEqual([['/d/dropped.png']]);
});

it('reports a failed open as the error banner and an error toast', async () => {
  const { controller } = setUp({ openImage: vi.fn(async () => Promise.reject({ code: 'not_found', message: 'gone' })) });
  await controller.openPath('/gone.png');
  expect(controller.error).toEqual({
    code: 'not_found', message: 'gone',
    sentence: [{ text: '“{name}” could not be opened.', values: { name: 'gone.png' } }, { text: 'The file is no longer there.' }],
  });
  expect(controller.notifications.toasts.map((t) => [t.kind, t.text, t.detail])).toEqual([['error', 'not_found', 'gone']]);
  expect(controller.busy).toBe(false);
});

it.each([
  ['a picture the engine cannot read', ['/p/notes.txt'], { openImage: vi.fn(async () => Promise.reject({ code: 'unsupported', message: 'unsupported format: unrecognized image format' })) },
    { code: 'unsupported', message: 'unrecognized image format', sentence: [{ text: '“{name}” could not be opened.', values: { name: 'notes.txt' } }, { text: 'Its format is not supported.' }] }],
  ['a picture the disk refuses', ['/p/fifo.png'], { openImage: vi.fn(async () => Promise.reject({ code: 'io', message: 'io error: Operation not supported' })) },
    { code: 'io', message: 'Operation not supported', sentence: [{ text: '“{name}” could not be opened.', values: { name: 'fifo.png' } }, { text: 'The file could not be read.' }] }],
  ['several chosen files', ['/a.png', '/b.png'], { listPaths: vi.fn(async () => Promise.reject({ code: 'io', message: 'io error: busy' })) },
    { code: 'io', message: 'busy', sentence: [{ text: 'The {n} chosen files could not be opened.', values: { n: 2 } }] }],
])('tells in a sentence that %s could not be opened, with the error behind it', async (_what, paths, over, error) => {
  const { controller } = setUp(over);
  await controller.openPaths(paths);
  expect(controller.error).toEqual(error);
  // The toast keeps the code and the core's message.
  expect(controller.notifications.toasts.map((t) => [t.text, t.detail])).toEqual([[error.code, error.message]]);
});

it.each([
  [1, 'Quit and discard unsaved changes in 1 image?', 'quit', 1],
  [3, 'Quit and discard unsaved changes in 3 images?', 'quit', 1],
  [2, 'Quit and discard unsaved changes in 2 images?', 'cancel', 0],
])('asks before quitting with %i unsaved', async (unsaved, title, choice, quits) => {
  const { calls, handlers, controller } = setUp();
  await controller.start();
  handlers.quit!(unsaved);
  expect(shownTitle(controller)).toBe(title);
  expect(controller.dialogs.shown?.buttons.map((b) => b.label)).toEqual(['Cancel', 'Quit']);
  controller.dialogs.answer(choice);
  await vi.waitFor(() => expect(controller.dialogs.shown).toBeNull());
  await Promise.resolve();
  expect(calls.confirmQuit).toHaveBeenCalledTimes(quits);
});

it('asks before a seventh replacement drops a dirty capture, and keeps everything when refused', async () => {
  const { calls, controller } = setUp();
  const ws = controller.workspace;
  const capture = (docId: number) => ({ summary: picture(docId, `/tmp/c${docId}.png`), origin: ws.newOrigin('capture', docId, `Capture ${docId}.png`) });
  const first = capture(1);
  await controller.showReplacing(first.summary, first.origin);
  ws.setHistory({ ...ws.history, annotations: [{ id: 'a' }] });
  for (let n = 2; n <= 7; n++) {
    const next = capture(n);
    await controller.showReplacing(next.summary, next.origin);
  }
  const seventh = capture(8);
  const answered = controller.showReplacing(seventh.summary, seventh.origin);
  expect(shownTitle(controller)).toBe('Discard unsaved changes to “Capture 1.png”?');
  controller.dialogs.answer('cancel');
  expect(await answered).toBe(false);
  expect(ws.current?.docId).toBe(7);
  expect(calls.closeImage.mock.calls).toEqual([[8]]);
  expect(controller.notifications.toasts.at(-1)).toMatchObject({ text: 'Image discarded', detail: 'The current image was kept.' });
});

// The window's prompts that offer to save: closing it with the shown picture changed, and opening a file
// over a changed capture, which has no file of its own. A save that is abandoned keeps the work.
it.each([
  ['close', 'save', true, 'gone'],
  ['close', 'save', false, 'kept'],
  ['close', 'dontSave', false, 'gone'],
  ['close', 'cancel', false, 'kept'],
  ['open over a capture', 'save', true, 'gone'],
  ['open over a capture', 'save', false, 'kept'],
  ['open over a capture', 'dontSave', false, 'gone'],
  ['open over a capture', 'cancel', false, 'kept'],
] as const)('%s: %s (saving succeeds: %s) leaves the changed picture %s', async (prompt, choice, saves, outcome) => {
  const { calls, controller } = setUp();
  const ws = controller.workspace;
  if (prompt === 'close') await controller.openPath('/p/a.png');
  else await controller.showReplacing(picture(5, '/tmp/c5.png'), ws.newOrigin('capture', 5, 'Capture 5.png'));
  const changed = ws.current!;
  ws.setHistory({ ...ws.history, annotations: [{ id: 'a' }] });
  // Like the real save flow, it does nothing while the window is busy.
  const save = vi.fn(async () => { if (saves && !controller.busy) ws.markSaved(String(changed.path)); });
  controller.lendSave(save);
  const done = prompt === 'close' ? controller.closeWindow() : controller.openPath('/p/b.png');
  await vi.waitFor(() => expect(controller.dialogs.shown).not.toBeNull());
  const { title, message, values, buttons } = controller.dialogs.shown!;
  expect([title, values]).toEqual(['Save changes to “{fileName}”?', { fileName: prompt === 'close' ? 'a.png' : 'Capture 5.png' }]);
  expect(message).toBe(prompt === 'close' ? 'Your changes will be lost if you don’t save them.' : 'This image has no file yet. It is lost if you don’t save it.');
  expect(buttons.map((b) => [b.label, b.kind])).toEqual([['Cancel', undefined], ['Don’t Save', 'danger'], ['Save…', 'primary']]);
  controller.dialogs.answer(choice);
  await done;
  expect(save).toHaveBeenCalledTimes(choice === 'save' ? 1 : 0);
  if (prompt === 'close') {
    expect(calls.closeWindow).toHaveBeenCalledTimes(outcome === 'gone' ? 1 : 0);
  } else {
    expect(ws.current?.path).toBe(outcome === 'gone' ? '/p/b.png' : '/tmp/c5.png');
    // The picture left behind is closed: the capture given up, or the file opened for nothing.
    expect(calls.closeImage.mock.calls).toEqual(outcome === 'gone' ? [[5]] : [[1]]);
  }
  expect(controller.busy).toBe(false);
});

it('asks to discard, not to save, when more than the shown picture has changes', async () => {
  const { calls, controller } = setUp();
  const ws = controller.workspace;
  await controller.openPath('/p/a.png');
  ws.setHistory({ ...ws.history, annotations: [{ id: 'a' }] });
  await controller.openPath('/p/b.png');
  ws.setHistory({ ...ws.history, annotations: [{ id: 'b' }] });
  const done = controller.closeWindow();
  await vi.waitFor(() => expect(shownTitle(controller)).toBe('2 images have unsaved changes'));
  expect(controller.dialogs.shown!.buttons.map((b) => b.label)).toEqual(['Cancel', 'Discard Changes']);
  controller.dialogs.answer('discard');
  await done;
  expect(calls.closeWindow).toHaveBeenCalledTimes(1);
});

it('closes the image with an undo toast that brings it back', async () => {
  const { controller } = setUp();
  await controller.openPath('/p/shot.png');
  controller.closeImage();
  expect(controller.workspace.current).toBeNull();
  const toast = controller.notifications.toasts.at(-1)!;
  expect([toast.category, toast.text, toast.detail, toast.action?.label]).toEqual(['edit', 'Closed “shot.png”', 'Press Ctrl+Z to bring it back.', 'Undo']);
  toast.action!.run();
  expect(controller.workspace.current?.path).toBe('/p/shot.png');
});

const TRIP = ['/p/trip/a.jpg', '/p/trip/b.pdf', '/p/trip/c.jpg', '/p/trip/d.jpg'];
const tripListing = (selected: number | null) => listingOf('/p/trip', TRIP, selected);

it('browses the folder of an opened file from that file, and preloads its neighbours but not PDFs', async () => {
  const { calls, controller } = setUp({ listFolder: vi.fn(async () => tripListing(2)) });
  await controller.openPath('/p/trip/c.jpg');
  expect(controller.workspace.current?.path).toBe('/p/trip/c.jpg');
  expect(controller.workspace.browsing).toMatchObject({ index: 2, filmstrip: true, virtualBase: null });
  expect(controller.workspace.browsing.listing?.folder).toBe('/p/trip');
  expect(calls.preloadImages.mock.calls).toEqual([[['/p/trip/d.jpg']]]);

  await controller.openEntry(3);
  expect(controller.workspace.current?.path).toBe('/p/trip/d.jpg');
  expect(controller.workspace.browsing.index).toBe(3);
  expect(calls.preloadImages.mock.calls.at(-1)).toEqual([['/p/trip/c.jpg']]);
});

it.each([-1, 4, 1.5, Number.NaN])('ignores a step to entry %s, outside the listing', async (index) => {
  const { calls, controller } = setUp({ listFolder: vi.fn(async () => tripListing(0)) });
  await controller.openPath('/p/trip/a.jpg');
  expect(await controller.openEntry(index)).toBe('failed');
  expect(calls.openImage).toHaveBeenCalledTimes(1);
  expect(controller.workspace.browsing.index).toBe(0);
});

it('marks the shown entry again when a step fails, and reports the failure', async () => {
  const { controller } = setUp({
    listFolder: vi.fn(async () => tripListing(0)),
    openImage: vi.fn(async (path: string) =>
      path === '/p/trip/c.jpg' ? Promise.reject({ code: 'decode', message: 'broken' }) : picture(1, path)),
  });
  await controller.openPath('/p/trip/a.jpg');
  expect(await controller.openEntry(2)).toBe('failed');
  expect(controller.workspace.current?.path).toBe('/p/trip/a.jpg');
  expect(controller.workspace.browsing.index).toBe(0);
  // A code that tells the user nothing adds no reason: the details still give it.
  expect(controller.error).toEqual({ code: 'decode', message: 'broken', sentence: [{ text: '“{name}” could not be opened.', values: { name: 'c.jpg' } }] });
});

it('keeps browsing the old listing when the first picture of a new one fails to open', async () => {
  const { controller } = setUp({
    listFolder: vi.fn(async (path: string) => (path === '/q' ? listingOf('/q', ['/q/bad.jpg'], null) : tripListing(0))),
    openImage: vi.fn(async (path: string) => (path === '/q/bad.jpg' ? Promise.reject({ code: 'decode', message: 'bad' }) : picture(1, path))),
  });
  await controller.openPath('/p/trip/a.jpg');
  controller.showFilmstrip(false);
  const before = controller.workspace.browsing;
  await controller.openPath('/q');
  expect(controller.workspace.browsing).toBe(before);
  expect(controller.workspace.current?.path).toBe('/p/trip/a.jpg');
});

it('keeps a new listing when its first picture is overtaken by a step within it', async () => {
  const first = deferred<ReturnType<typeof picture>>();
  const { controller } = setUp({
    listFolder: vi.fn(async () => tripListing(null)),
    openImage: vi.fn((path: string) => (path === '/p/trip/a.jpg' ? first.promise : Promise.resolve(picture(3, path)))),
  });
  const opening = controller.openPath('/p/trip');
  await vi.waitFor(() => expect(controller.workspace.browsing.listing?.folder).toBe('/p/trip'));
  await controller.openEntry(3);
  first.resolve(picture(1, '/p/trip/a.jpg'));
  await opening;
  expect(controller.workspace.current?.path).toBe('/p/trip/d.jpg');
  expect(controller.workspace.browsing).toMatchObject({ index: 3, virtualBase: null });
  expect(controller.workspace.browsing.listing?.folder).toBe('/p/trip');
});

it('brings back the picture, the listing and the hidden filmstrip when a close is undone', async () => {
  const { controller } = setUp({ listFolder: vi.fn(async () => tripListing(2)) });
  await controller.openPath('/p/trip/c.jpg');
  controller.showFilmstrip(false);
  const browsing = controller.workspace.browsing;
  controller.closeImage();
  expect(controller.workspace.browsing).toMatchObject({ listing: null, index: null, filmstrip: true });
  controller.notifications.toasts.at(-1)!.action!.run();
  expect(controller.workspace.current?.path).toBe('/p/trip/c.jpg');
  expect(controller.workspace.browsing).toBe(browsing);
});

it('leaves the listing for a capture, and gets it back when the capture is undone', async () => {
  const { controller } = setUp({ listFolder: vi.fn(async () => tripListing(0)) });
  await controller.openPath('/p/trip/a.jpg');
  const browsing = controller.workspace.browsing;
  const origin = controller.workspace.newOrigin('capture', 7, 'Capture.png');
  await controller.showReplacing(picture(7, '/tmp/capture.png'), origin);
  expect(controller.workspace.browsing.listing).toBeNull();
  expect(controller.workspace.undoReplacement()).toBe(true);
  expect(controller.workspace.browsing).toBe(browsing);
});

it('shows a picture whose folder cannot be listed, without a listing, and reports the listing failure', async () => {
  const { controller } = setUp({ listFolder: vi.fn(async () => Promise.reject({ code: 'io', message: 'Permission denied' })) });
  await controller.openPath('/locked/a.png');
  expect(controller.workspace.current?.path).toBe('/locked/a.png');
  expect(controller.workspace.browsing.listing).toBeNull();
  expect(controller.error).toEqual({
    code: 'io', message: 'Permission denied', sentence: [{ text: 'The folder of “{name}” could not be listed.', values: { name: 'a.png' } }],
  });
  expect(controller.busy).toBe(false);
});

it('drops a layered document\'s answer that a later open overtook', async () => {
  const answer = deferred<{ sourcePath: string; annotations: unknown[]; crop: null }>();
  const { calls, controller } = setUp({ openDocument: vi.fn(() => answer.promise) });
  const opening = controller.openPath('/home/me/notes.lorvane');
  await controller.openPath('/home/me/later.png');
  answer.resolve({ sourcePath: '/tmp/copy/notes.png', annotations: [], crop: null });
  await opening;
  expect(calls.openImage.mock.calls).toEqual([['/home/me/later.png']]);
  expect(controller.workspace.current?.path).toBe('/home/me/later.png');
  expect(controller.workspace.documentPath('/tmp/copy/notes.png')).toBeNull();
  expect([controller.busy, controller.error]).toEqual([false, null]);
});

it('refuses to open a layered document while a write runs, and says why', async () => {
  const { calls, controller } = setUp({ openDocument: vi.fn(async () => ({ sourcePath: '/tmp/copy/notes.png', annotations: [], crop: null })) });
  controller.setBusy(true);
  await controller.openPath('/home/me/notes.lorvane');
  expect(calls.openDocument).not.toHaveBeenCalled();
  expect(controller.notifications.toasts.map((n) => [n.category, n.text, n.detail])).toEqual([
    ['edit', '“notes.lorvane” was not opened', 'A save or an edit is still running. Open it again when it is done.'],
  ]);
  controller.setBusy(false);
  await controller.openPath('/home/me/notes.lorvane');
  expect(controller.workspace.current?.path).toBe('/tmp/copy/notes.png');
});

it('stays busy through an open and an error while a write runs, until every write has ended', async () => {
  const { controller } = setUp({ openImage: vi.fn(async () => Promise.reject({ code: 'io', message: 'unreadable' })) });
  controller.setBusy(true);
  controller.setBusy(true);
  await controller.openPath('/home/me/a.png');
  controller.reportError({ code: 'io', message: 'again' });
  expect(controller.busy).toBe(true);
  controller.setBusy(false);
  expect(controller.busy).toBe(true);
  controller.setBusy(false);
  expect(controller.busy).toBe(false);
  // A release without a claim does not leave a debt that hides the next claim.
  controller.setBusy(false);
  controller.setBusy(true);
  expect(controller.busy).toBe(true);
});

it('stays busy while an open loads, even when a write ends meanwhile', async () => {
  const opened = deferred<ReturnType<typeof picture>>();
  const { controller } = setUp({ openImage: vi.fn(() => opened.promise) });
  const opening = controller.openPath('/home/me/a.png');
  controller.setBusy(true);
  controller.setBusy(false);
  expect(controller.busy).toBe(true);
  opened.resolve(picture(1, '/home/me/a.png'));
  await opening;
  expect(controller.busy).toBe(false);
});

it('opens the picture a layered document names as a picture, even when its name says document', async () => {
  const { calls, controller } = setUp({
    openDocument: vi.fn(async (path: string) => ({ sourcePath: `${path}.copy.lorvane`, annotations: [], crop: null })),
  });
  await controller.openPath('/home/me/notes.lorvane');
  expect(calls.openDocument.mock.calls).toEqual([['/home/me/notes.lorvane']]);
  expect(calls.openImage.mock.calls).toEqual([['/home/me/notes.lorvane.copy.lorvane']]);
  expect(controller.busy).toBe(false);
});

it('leaves out the annotations of a layered document that cannot be read, and says how many', async () => {
  const arrow = { id: 'a', kind: 'arrow', start: { x: 1, y: 2 }, end: { x: 30, y: 40 }, stroke: { color: { r: 1, g: 0, b: 0, a: 1 }, width: 4 }, future: 'kept' };
  const broken = [
    { id: 'b', kind: 'arrow', start: { x: 'far', y: 2 }, end: { x: 3, y: 4 }, stroke: { color: { r: 1, g: 0, b: 0, a: 1 }, width: 4 } },
    { id: 'c', kind: 'no such kind' },
    null,
  ];
  const { controller } = setUp({
    openDocument: vi.fn(async () => ({ sourcePath: '/tmp/copy/notes.png', annotations: [arrow, ...broken], crop: null })),
  });
  await controller.openPath('/home/me/notes.lorvane');
  expect(controller.workspace.current?.path).toBe('/tmp/copy/notes.png');
  expect(controller.workspace.history.annotations).toEqual([arrow]);
  expect(controller.notifications.toasts.map((n) => n.text)).toEqual(['3 annotations of “notes.lorvane” could not be read']);
});

it('refuses a layered document whose crop is not four numbers', async () => {
  for (const crop of [{ x: 'a', y: 0, width: 1, height: 1 }, { x: 0, y: 0, width: 1 }, [0, 0, 1, 1]]) {
    const { calls, controller } = setUp({
      openDocument: vi.fn(async () => ({ sourcePath: '/tmp/copy/notes.png', annotations: [], crop })),
    });
    await controller.openPath('/home/me/notes.lorvane');
    expect(calls.openImage).not.toHaveBeenCalled();
    expect(controller.error?.message).toContain('not readable');
  }
});

describe('the last-opened record', () => {
  const arrow = { id: 'a', kind: 'arrow', start: { x: 1, y: 2 }, end: { x: 30, y: 40 }, stroke: { color: { r: 1, g: 0, b: 0, a: 1 }, width: 4 } };
  const lastSession = (record: object) => {
    const storage = memoryStorage();
    storage.items.set(LAST_IMAGE_KEY, JSON.stringify(record));
    return storage;
  };

  it('is offered at a start without paths and reopens the file with the work carried over, unsaved', async () => {
    const storage = lastSession({ path: '/p/last.png', annotations: [arrow], crop: { x: 0, y: 0, width: 5, height: 5 } });
    const { calls, controller } = setUp({}, storage);
    await controller.start();
    expect(calls.fileStat).toHaveBeenCalledWith('/p/last.png');
    expect(controller.lastOpened.resumeRow).toEqual({ path: '/p/last.png', name: 'last.png', annotations: 1 });

    await controller.reopenLast();
    expect(calls.openImage.mock.calls).toEqual([['/p/last.png']]);
    expect(controller.workspace.history).toMatchObject({ annotations: [arrow], crop: { x: 0, y: 0, width: 5, height: 5 } });
    expect(controller.workspace.dirtyDocuments().map((d) => d.key)).toEqual(['/p/last.png']);
    expect(controller.lastOpened.resumeRow).toBeNull();
  });

  // Under the self-test the window shows its launch path or fails at once: what a user left is not its business.
  it.each([
    ['off, with no paths', false, [], 'off', 1],
    ['failed to ask', new Error('gone'), [], 'off', 1],
    ['on, with no paths', true, [], 'no initial path', 0],
    ['on, with a launch path', true, ['/p/a.png'], 'on', 0],
  ])('is read at start only outside the self-test: %s', async (_, enabled, paths, mode, reads) => {
    const storage = lastSession({ path: '/p/last.png', annotations: [], crop: null });
    const order: string[] = [];
    const { calls, controller } = setUp({
      selftestEnabled: vi.fn(async () => { order.push('selftest'); if (enabled instanceof Error) throw enabled; return enabled; }),
      takeInitialPaths: vi.fn(async () => { order.push('take'); return paths; }),
    }, storage);
    await controller.start();
    expect(order).toEqual(['selftest', 'take']);
    expect(controller.selfTest).toBe(mode);
    expect(vi.mocked(calls.fileStat).mock.calls.filter(([path]) => path === '/p/last.png')).toHaveLength(reads);
    expect(controller.workspace.current?.path ?? null).toBe(paths[0] ?? null);
  });

  it('is not offered when the window starts with paths, which it records instead', async () => {
    const storage = lastSession({ path: '/p/last.png', annotations: [], crop: null });
    const { calls, controller } = setUp({ takeInitialPaths: vi.fn(async () => ['/p/a.png']) }, storage);
    await controller.start();
    expect(calls.fileStat).not.toHaveBeenCalledWith('/p/last.png');
    expect(controller.lastOpened.resumeRow).toBeNull();
    expect(storedRecord(storage)).toEqual({ path: '/p/a.png', annotations: [], crop: null });
  });

  it('follows the shown picture\'s annotations and is removed when the image is closed', async () => {
    const storage = memoryStorage();
    const { controller } = setUp({}, storage);
    await controller.openPath('/p/a.png');
    controller.workspace.setHistory({ annotations: [arrow], crop: null, editedDocId: null, undo: [{ editedDocId: null }], redo: [] });
    expect(storedRecord(storage)).toEqual({ path: '/p/a.png', annotations: [arrow], crop: null });
    controller.closeImage();
    expect(storedRecord(storage)).toBeUndefined();
  });

  it('records the layered document a picture was opened from', async () => {
    const storage = memoryStorage();
    const { controller } = setUp({
      openDocument: vi.fn(async () => ({ sourcePath: '/tmp/copy/notes.png', annotations: [arrow], crop: null })),
    }, storage);
    await controller.openPath('/home/me/notes.lorvane');
    expect(storedRecord(storage)).toEqual({ path: '/home/me/notes.lorvane', annotations: [], crop: null });
  });

  it('leaves no unsaved work behind when the file no longer opens', async () => {
    const storage = lastSession({ path: '/p/last.png', annotations: [arrow], crop: null });
    const { controller } = setUp({ openImage: vi.fn(async () => Promise.reject({ code: 'not_found', message: 'gone' })) }, storage);
    await controller.start();
    await controller.reopenLast();
    expect(controller.workspace.dirtyDocuments()).toEqual([]);
    expect(controller.error).toEqual({
      code: 'not_found', message: 'gone',
      sentence: [{ text: '“{name}” could not be opened.', values: { name: 'last.png' } }, { text: 'The file is no longer there.' }],
    });
  });

  it('is forgotten, offer and all, when the recent files are cleared', async () => {
    const storage = lastSession({ path: '/p/last.png', annotations: [], crop: null });
    const { controller } = setUp({}, storage);
    await controller.start();
    controller.forgetLastOpened();
    expect(controller.lastOpened.resumeRow).toBeNull();
    expect(storedRecord(storage)).toBeUndefined();
  });
});

it('records how long the shown picture took from the start of its open', async () => {
  let clock = 1000;
  const { calls } = setUp({ openImage: vi.fn(async (path: string) => { clock += 250; return picture(1, path); }) });
  const controller = new WindowController(calls as unknown as WindowCalls, () => clock);
  await controller.openPath('/p/a.png');
  expect(controller.openMs).toBe(250);
});

it.each([
  ['one path', ['/d/a.png']],
  ['several paths', ['/d/a.png', '/d/b.png']],
])('opens nothing while an edit runs (%s), says so, and opens once it has ended', async (_, paths) => {
  const { calls, controller } = setUp();
  let editing = true;
  controller.lendEditState(() => editing);
  await controller.openPaths(paths);
  expect([calls.openImage.mock.calls.length, calls.listPaths.mock.calls.length]).toEqual([0, 0]);
  expect(controller.notifications.toasts.map((n) => [n.category, n.text])).toEqual([['edit', 'Finish or cancel the current edit first']]);
  editing = false;
  await controller.openPaths(paths);
  expect(calls.openImage).toHaveBeenCalled();
});
