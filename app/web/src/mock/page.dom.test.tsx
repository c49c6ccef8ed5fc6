import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';

// The entry module mounts its own root and never unmounts it: without this, React would go on rendering
// after the test environment is gone and fail the run with errors outside any test.
const mountedRoots: Root[] = [];
vi.mock('react-dom/client', async (importOriginal) => {
  const actual = await importOriginal<typeof import('react-dom/client')>();
  return {
    ...actual,
    createRoot: (...args: Parameters<typeof actual.createRoot>) => {
      const root = actual.createRoot(...args);
      mountedRoots.push(root);
      return root;
    },
  };
});

// Loads the entry module as a plain browser page at `search`, outside the application.
async function startPage(search: string) {
  vi.resetModules();
  window.history.replaceState(null, '', `/${search}`);
  document.body.innerHTML = '<div id="root"></div>';
  await import('../index');
  await waitFor(() => expect(window.__lvMock).toBeDefined());
  return window.__lvMock!;
}

// A view that never comes fails all the same; the bound only has to outlast a busy machine.
const LAZY_VIEW_MS = 60_000;
const PAGE_TEST_MS = LAZY_VIEW_MS + 30_000;

const view = () => document.querySelector('[data-view]')?.getAttribute('data-view');
const shownName = () => document.querySelector('[data-view] .lv-docname')?.textContent;

// The editor starts listening a few awaits after it mounts; the event is raised until it is heard (an
// open under way shows "Working…": raising it again then would only start the open over).
async function openSamplePhoto(mock: Awaited<ReturnType<typeof startPage>>) {
  await waitFor(() => {
    const opening = document.querySelector('.lv-busy') !== null;
    if (shownName() !== 'Photo 001.jpg' && !opening) mock.emit('open-paths', { paths: ['/Samples/Photo 001.jpg'] });
    expect(shownName()).toBe('Photo 001.jpg');
  }, { timeout: 10_000 });
}

beforeEach(() => {
  window.matchMedia = vi.fn(() => ({ matches: false, addEventListener: () => undefined, removeEventListener: () => undefined })) as never;
  window.localStorage.clear();
});
afterEach(() => {
  act(() => mountedRoots.splice(0).forEach((root) => root.unmount()));
  delete window.__lvMock;
});

it('runs the editor on the stand-in in a plain browser, with events raised by hand from the console', async () => {
  const mock = await startPage('?window=w3');
  expect(mock.backend.isMock).toBe(true);
  // The first import of the lazy App view transforms its whole module tree: seconds on an idle machine,
  // tens of seconds on a loaded one.
  await waitFor(() => expect(view()).toBe('App'), { timeout: LAZY_VIEW_MS });
  await openSamplePhoto(mock);
}, PAGE_TEST_MS);

it('takes the window label from the address', async () => {
  await startPage('?window=rec-screen-1');
  await waitFor(() => expect(view()).toBe('ScreenPicker'), { timeout: LAZY_VIEW_MS });
  expect(document.documentElement.classList.contains('rec-window')).toBe(true);
}, PAGE_TEST_MS);

it('sends the pointer as "studio-pointer" with the "bigPointer" parameter only', async () => {
  for (const [search, expected] of [['?bigPointer=1', [{ x: 12, y: 34 }]], ['?bigPointer=0', []]] as const) {
    const mock = await startPage(search);
    const got: unknown[] = [];
    const stop = await mock.backend.listenHere('studio-pointer', (p) => got.push(p));
    window.dispatchEvent(new MouseEvent('pointermove', { clientX: 12, clientY: 34 }));
    stop();
    expect(got).toEqual(expected);
  }
});

it('drags the shown picture out through the status bar tab in the stored format', async () => {
  const mock = await startPage('?window=w4');
  await waitFor(() => expect(view()).toBe('App'), { timeout: LAZY_VIEW_MS });
  await openSamplePhoto(mock);
  const prepareDrag = vi.spyOn(mock.backend, 'prepareDrag');
  const startDrag = vi.spyOn(mock.backend, 'startDrag');
  const tab = await waitFor(() => {
    const found = document.querySelector<HTMLButtonElement>('.lv-dragtab');
    expect(found?.getAttribute('aria-label')).toBe('Drag the image out as PNG, or click to export');
    return found!;
  });
  act(() => {
    tab.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, button: 0, buttons: 1, clientX: 5, clientY: 5 }));
    tab.dispatchEvent(new PointerEvent('pointermove', { bubbles: true, buttons: 1, clientX: 5, clientY: 12 }));
  });
  await waitFor(() => expect(startDrag).toHaveBeenCalledOnce());
  expect(prepareDrag.mock.calls[0][2]).toBe('Photo 001.png');
  expect(startDrag.mock.calls[0][0]).toEqual(await prepareDrag.mock.results[0].value);
}, PAGE_TEST_MS);

it('opens the settings with Control+comma, and the drag tab follows the format chosen there once they close', async () => {
  const mock = await startPage('?window=w5');
  await waitFor(() => expect(view()).toBe('App'), { timeout: LAZY_VIEW_MS });
  await openSamplePhoto(mock);
  act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: ',', code: 'Comma', ctrlKey: true, bubbles: true })));
  const format = await waitFor(() => screen.getByRole('combobox', { name: 'Format' }));
  act(() => void fireEvent.change(format, { target: { value: 'jpeg' } }));
  act(() => void fireEvent.click(screen.getByRole('button', { name: 'Close' })));
  await waitFor(() => expect(document.querySelector('.lv-dragtab')?.getAttribute('aria-label')).toBe('Drag the image out as JPG, or click to export'));
  expect(await mock.backend.prefGet('export.format')).toBe('jpeg');
}, PAGE_TEST_MS);

it('names the tools\' keys only in advanced mode with the shortcut hints on', async () => {
  const mock = await startPage('?window=w6');
  await waitFor(() => expect(view()).toBe('App'), { timeout: LAZY_VIEW_MS });
  await openSamplePhoto(mock);
  const arrowTitle = () => document.querySelector('[title^="Arrow"]')?.getAttribute('title');
  expect(arrowTitle()).toBe('Arrow');
  act(() => void fireEvent.click(screen.getByRole('switch', { name: 'Advanced image tools' })));
  expect(arrowTitle()).toBe('Arrow (A)');
  expect(document.documentElement.dataset.keys).toBe('on');
  act(() => void fireEvent.click(screen.getByRole('checkbox', { name: 'Show shortcuts' })));
  expect(arrowTitle()).toBe('Arrow');
  expect(document.documentElement.dataset.keys).toBe('off');
  expect(window.localStorage.getItem('lv.advancedBar')).toBe('1');
}, PAGE_TEST_MS);
