import { expect, it, vi, type Mock } from 'vitest';
import { WindowController, type WindowCalls } from './windowController';

const picture = (docId: number, path: string) => ({ docId, path, fileName: path.split('/').pop()!, width: 10, height: 10 });

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function setUp(over: Partial<Record<keyof WindowCalls, Mock>> = {}) {
  const handlers: { openPaths?: (paths: string[]) => void; drop?: (paths: string[]) => void; quit?: (n: number) => void } = {};
  const calls = {
    openImage: vi.fn(async (path: string) => picture(1, path)),
    // A file lists its folder with itself selected.
    listFolder: vi.fn(async (path: string) => ({ folder: path.replace(/\/[^/]*$/, ''), entries: [{ path }], selectedIndex: 0 })),
    closeImage: vi.fn(async () => undefined),
    setWindowDirty: vi.fn(async () => undefined),
    confirmQuit: vi.fn(async () => undefined),
    recentAdd: vi.fn(async () => undefined),
    takeInitialPaths: vi.fn(async () => [] as string[]),
    uiReady: vi.fn(async () => [] as string[]),
    onOpenPaths: vi.fn(async (take: (paths: string[]) => void) => { handlers.openPaths = take; return () => undefined; }),
    onFileDrop: vi.fn(async (take: (paths: string[]) => void) => { handlers.drop = take; return () => undefined; }),
    onQuitRequested: vi.fn(async (take: (n: number) => void) => { handlers.quit = take; return () => undefined; }),
    onCloseRequested: vi.fn(async () => () => undefined),
    closeWindow: vi.fn(async () => undefined),
    ...over,
  } as Record<keyof WindowCalls, Mock>;
  return { calls, handlers, controller: new WindowController(calls as unknown as WindowCalls) };
}

it('listens for forwarded paths before telling the core it is ready, and opens the launch paths', async () => {
  const order: string[] = [];
  const { calls, controller } = setUp({
    onOpenPaths: vi.fn(async () => { order.push('listen'); return () => undefined; }),
    takeInitialPaths: vi.fn(async () => { order.push('take'); return ['/a.png', '/b.png']; }),
    uiReady: vi.fn(async () => { order.push('ready'); return []; }),
  });
  await controller.start();
  expect(order).toEqual(['listen', 'take', 'ready']);
  expect(calls.openImage.mock.calls).toEqual([['/a.png']]);
  expect(controller.workspace.current?.path).toBe('/a.png');
  expect(calls.recentAdd).toHaveBeenCalledWith('/a.png');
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
  expect(calls.recentAdd.mock.calls).toEqual([['/second.png']]);
  expect(controller.busy).toBe(false);
});

it.each([
  ['a folder shows its first picture and is remembered as a folder', '/p/trip/',
    { folder: '/p/trip', entries: [{ path: '/p/trip/a.jpg' }, { path: '/p/trip/b.jpg' }], selectedIndex: null },
    [['/p/trip/a.jpg']], [['/p/trip', { fileType: 'folder' }]]],
  ['a file of a kind the listing leaves out opens as itself', '/p/x.heic',
    { folder: '/p', entries: [{ path: '/p/a.jpg' }], selectedIndex: null }, [['/p/x.heic']], [['/p/x.heic']]],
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
  expect(controller.error).toEqual({ code: 'not_found', message: '/locked/a.png does not exist' });
});

it('tells of a folder without pictures in the banner only', async () => {
  const { calls, controller } = setUp({ listFolder: vi.fn(async () => ({ folder: '/p/empty', entries: [], selectedIndex: null })) });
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
  expect(controller.error).toEqual({ code: 'not_found', message: 'gone' });
  expect(controller.notifications.toasts.map((t) => [t.kind, t.text, t.detail])).toEqual([['error', 'not_found', 'gone']]);
  expect(controller.busy).toBe(false);
});

it.each([
  [1, 'Quit and discard unsaved changes in 1 image?', 'quit', 1],
  [3, 'Quit and discard unsaved changes in 3 images?', 'quit', 1],
  [2, 'Quit and discard unsaved changes in 2 images?', 'cancel', 0],
])('asks before quitting with %i unsaved', async (unsaved, title, choice, quits) => {
  const { calls, handlers, controller } = setUp();
  await controller.start();
  handlers.quit!(unsaved);
  expect(controller.dialogs.shown?.title).toBe(title);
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
  expect(controller.dialogs.shown?.title).toBe('Discard unsaved changes to “Capture 1.png”?');
  controller.dialogs.answer('cancel');
  expect(await answered).toBe(false);
  expect(ws.current?.docId).toBe(7);
  expect(calls.closeImage.mock.calls).toEqual([[8]]);
  expect(controller.notifications.toasts.at(-1)).toMatchObject({ text: 'Image discarded', detail: 'The current image was kept.' });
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
