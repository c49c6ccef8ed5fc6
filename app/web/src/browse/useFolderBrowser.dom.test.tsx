import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, useReducer } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { FsChange, ImageSummary } from '../backend/records';
import type { WindowController } from '../main/windowController';
import { browsingWindow, listingOf } from './browseFixture';
import { useFolderBrowser, type BrowseCalls, type FolderBrowser } from './useFolderBrowser';

// jsdom lays nothing out: the grid's body is given a size.
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(800);
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(600);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function setUp(names = ['a.png', 'b.png', 'c.png'], shown: string | null = '/f/a.png') {
  const { controller, calls: windowCalls } = browsingWindow(listingOf('/f', names), shown);
  let fsChange: ((change: FsChange) => void) | null = null;
  const calls = {
    listFolder: vi.fn(), listPaths: vi.fn(), watchPaths: vi.fn(async () => undefined),
    onFsChange: vi.fn(async (take: (change: FsChange) => void) => { fsChange = take; return () => undefined; }),
    thumbUrl: (listingId: number | string, index: number) => `thumb/${listingId}/${index}`,
  };
  const seen: { browser: FolderBrowser | null } = { browser: null };
  function Window({ controller: c }: { controller: WindowController }) {
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    useEffect(() => c.subscribe(redraw), [c]);
    const browser = useFolderBrowser(c, calls as unknown as BrowseCalls, { showKeys: false });
    seen.browser = browser;
    return <main>{browser.grid}</main>;
  }
  render(<Window controller={controller} />);
  return { controller, windowCalls, calls, seen, fsChange: () => fsChange };
}

const toggle = (seen: { browser: FolderBrowser | null }) => act(() => seen.browser!.toggleGrid());

it('opens the grid over a listing and closes it when another picture is shown or the listing goes', () => {
  const { controller, seen } = setUp();
  toggle(seen);
  expect(seen.browser!.gridOpen).toBe(true);
  expect(screen.getByRole('listbox', { name: '/f' })).toBeTruthy();
  act(() => controller.workspace.show({ docId: 2, path: '/f/b.png', fileName: 'b.png' } as ImageSummary));
  expect(seen.browser!.gridOpen).toBe(false);
  expect(screen.queryByRole('listbox')).toBeNull();
  toggle(seen);
  act(() => controller.workspace.setBrowsing({ ...controller.workspace.browsing, listing: null }));
  expect(seen.browser!.gridOpen).toBe(false);
});

it('says what to open first without a listing', () => {
  const { controller, seen } = setUp();
  act(() => controller.workspace.setBrowsing({ ...controller.workspace.browsing, listing: null }));
  toggle(seen);
  expect(seen.browser!.gridOpen).toBe(false);
  expect(controller.notifications.toasts.map((t) => t.text)).toEqual(['Open a folder or several images first']);
});

it('names each thumbnail by the core index of the entry shown there', () => {
  const { controller, seen } = setUp();
  act(() => controller.workspace.setBrowsing({ ...controller.workspace.browsing, order: [2, 1, 0] }));
  const listingId = controller.workspace.browsing.listing!.listingId;
  expect([0, 1, 2].map((i) => seen.browser!.thumbFor(listingId, i))).toEqual([2, 1, 0].map((i) => `thumb/${listingId}/${i}`));
});

it('closes on the shown entry, and after an other entry opened', async () => {
  const { seen, windowCalls } = setUp();
  toggle(seen);
  fireEvent.doubleClick(screen.getByRole('option', { name: 'a.png' }));
  expect(seen.browser!.gridOpen).toBe(false);
  expect(windowCalls.openImage).not.toHaveBeenCalled();
  toggle(seen);
  fireEvent.doubleClick(screen.getByRole('option', { name: 'c.png' }));
  await vi.waitFor(() => expect(seen.browser!.gridOpen).toBe(false));
  expect(windowCalls.openImage).toHaveBeenCalledWith('/f/c.png');
});

it('asks the core to watch the shown file and its folder, and hears of their changes', async () => {
  const { controller, calls, fsChange } = setUp();
  await vi.waitFor(() => expect(fsChange()).not.toBeNull());
  act(() => controller.workspace.show({ docId: 2, path: '/f/b.png', fileName: 'b.png' } as ImageSummary));
  expect(calls.watchPaths).toHaveBeenLastCalledWith(['/f/b.png', '/f']);
  act(() => fsChange()!({ path: '/f/b.png', kind: 'removed' }));
  expect(controller.notifications.toasts.map((t) => t.text)).toEqual(['“b.png” was moved or deleted']);
});
