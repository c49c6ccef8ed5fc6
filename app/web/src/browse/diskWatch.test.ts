import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { ImageSummary } from '../backend/records';
import { browsingWindow, listingOf } from './browseFixture';
import { DiskWatch, type WatchCalls } from './diskWatch';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(100_000);
});
afterEach(() => vi.useRealTimers());

const timers = { now: () => Date.now(), setTimeout: (run: () => void, ms: number) => setTimeout(run, ms), clearTimeout: (h: unknown) => clearTimeout(h as number) };

function watching(names = ['a.png', 'b.png', 'c.png'], shown: string | null = '/f/b.png') {
  const listing = listingOf('/f', names);
  const window = browsingWindow(listing, shown, () => Date.now());
  const calls = { watchPaths: vi.fn(async () => undefined), listFolder: vi.fn(async (): Promise<unknown> => listingOf('/f', ['b.png', 'c.png'])) };
  const watch = new DiskWatch(window.controller, calls as unknown as WatchCalls, timers);
  const toasts = () => window.controller.notifications.toasts.map((t) => t.text);
  return { controller: window.controller, windowCalls: window.calls, listing, watch, calls, toasts };
}

it('takes a change of a file it wrote itself for its own until three seconds have passed', () => {
  const { controller, watch, toasts, calls } = watching();
  controller.workspace.noteWrite('/f/b.png');
  vi.advanceTimersByTime(2900);
  watch.take({ path: '/f/b.png', kind: 'modified' });
  vi.advanceTimersByTime(1000);
  expect(toasts()).toEqual([]);
  expect(calls.listFolder).not.toHaveBeenCalled();
  watch.take({ path: '/f/b.png/', kind: 'modified' });
  expect(toasts()).toEqual(['“b.png” changed on disk']);
});

it('tells of a changed file at most once in two seconds, and reloads it only while it is still shown', async () => {
  const { controller, watch, toasts, windowCalls } = watching();
  watch.take({ path: '/f/b.png', kind: 'modified' });
  vi.advanceTimersByTime(1500);
  watch.take({ path: '/f/b.png', kind: 'created' });
  expect(toasts()).toEqual(['“b.png” changed on disk']);
  vi.advanceTimersByTime(600);
  watch.take({ path: '/f/b.png', kind: 'modified' });
  expect(toasts()).toHaveLength(2);
  controller.notifications.toasts[0].action!.run();
  await vi.advanceTimersByTimeAsync(0);
  const opened = windowCalls.openImage;
  expect(opened.mock.calls).toEqual([['/f/b.png']]);
  controller.workspace.show({ docId: 2, path: '/f/c.png', fileName: 'c.png' } as ImageSummary);
  controller.notifications.toasts[1].action!.run();
  await vi.advanceTimersByTimeAsync(0);
  expect(opened.mock.calls).toHaveLength(1);
});

it('says when the shown file was moved or deleted', () => {
  const { watch, toasts } = watching();
  watch.take({ path: '\\f\\b.png', kind: 'removed' });
  expect(toasts()).toEqual(['“b.png” was moved or deleted']);
});

it('lists the folder once, half a second after the last of a burst of changes in it, and follows the shown picture', async () => {
  const { controller, watch, calls, listing } = watching();
  for (const path of ['/f/new.png', '/f/a.png', '/f']) {
    watch.take({ path, kind: 'created' });
    vi.advanceTimersByTime(300);
  }
  watch.take({ path: '/f/sub/deeper.png', kind: 'created' });
  expect(calls.listFolder).not.toHaveBeenCalled();
  await vi.advanceTimersByTimeAsync(200);
  expect(calls.listFolder.mock.calls).toEqual([['/f', 'name']]);
  const { browsing } = controller.workspace;
  expect(browsing.listing).not.toBe(listing);
  expect(browsing.listing?.entries.map((e) => e.name)).toEqual(['b.png', 'c.png']);
  expect(browsing.index).toBe(0);
});

it.each([
  ['vanishes', () => Promise.reject({ code: 'not_found', message: '/f does not exist' }), '/f does not exist'],
  ['is replaced by a file', async () => listingOf('/', ['f', 'g.png'], 0), '/f is no longer a folder'],
])('lets the listing go and says so when the folder %s', async (_what, answer, message) => {
  const { controller, watch, calls } = watching();
  calls.listFolder.mockImplementation(answer);
  watch.take({ path: '/f', kind: 'removed' });
  await vi.advanceTimersByTimeAsync(500);
  expect(controller.workspace.browsing).toMatchObject({ listing: null, index: null });
  expect(controller.error?.message).toBe(message);
  expect(controller.workspace.current?.path).toBe('/f/b.png');
});

it('keeps a listing the window left meanwhile', async () => {
  const { controller, watch, calls } = watching();
  let answer!: (listing: unknown) => void;
  calls.listFolder.mockImplementation(() => new Promise((done) => (answer = done)));
  watch.take({ path: '/f/a.png', kind: 'modified' });
  await vi.advanceTimersByTimeAsync(500);
  const other = listingOf('/g', ['x.png']);
  controller.workspace.setBrowsing({ ...controller.workspace.browsing, listing: other });
  answer(listingOf('/f', ['a.png']));
  await vi.advanceTimersByTimeAsync(0);
  expect(controller.workspace.browsing.listing).toBe(other);
});

it('watches the shown file and the folder, asks again only when they change, and leaves out what has no folder or file', () => {
  const { controller, watch, calls } = watching();
  watch.follow();
  watch.follow();
  expect(calls.watchPaths.mock.calls).toEqual([[['/f/b.png', '/f']]]);
  controller.workspace.setBrowsing({ ...controller.workspace.browsing, virtualBase: ['/f/a.png', '/f/b.png'] });
  watch.follow();
  expect(calls.watchPaths).toHaveBeenLastCalledWith(['/f/b.png']);
  controller.workspace.show({ docId: 3, path: 'Capture.png', fileName: 'Capture.png', derived: true } as ImageSummary);
  watch.follow();
  expect(calls.watchPaths).toHaveBeenLastCalledWith([]);
});
