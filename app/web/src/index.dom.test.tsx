import { waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { PageApi } from './shell/pageApi';

// Loads the entry module in a page whose shell names the window `label`.
async function startWindow(label: string) {
  vi.resetModules();
  document.documentElement.className = 'rec-dim';
  document.body.innerHTML = '<div id="root"></div>';
  const invoke = vi.fn(async (command: string) => (command === 'ui_ready' ? [] : null));
  const api = {
    label,
    version: '0.1.3',
    site: 'https://lorvane.app',
    invoke,
    listen: async () => () => undefined,
    listenEverywhere: async () => () => undefined,
    emitTo: async () => null,
    convertFileSrc: (path: string, scheme = 'asset') => `${scheme}://localhost/${encodeURIComponent(path)}`,
  } satisfies PageApi;
  Object.assign(window, { __LORVANE__: api, __LORVANE_INTERNALS__: {} });
  await import('./index');
  return invoke;
}

beforeEach(() => {
  window.matchMedia = vi.fn(() => ({ matches: false, addEventListener: () => undefined })) as never;
});
afterEach(() => {
  delete window.__LORVANE__;
  delete window.__LORVANE_INTERNALS__;
});

it.each([
  ['main', 'App', false],
  ['w7', 'App', false],
  ['rec-screen-x', 'App', false],
  ['rec-bar', 'RecordBar', true],
  ['rec-screen-2', 'ScreenPicker', true],
  ['rec-region-0', 'RegionPicker', true],
])('window %s shows %s', async (label, view, recording) => {
  await startWindow(label);
  const root = document.documentElement;
  expect(root.dataset.theme).toBe('light');
  // The first import of a lazy view transforms its whole module tree: seconds alone, and beyond half a
  // minute on a machine running another suite beside this one.
  await waitFor(() => expect(document.querySelector('[data-view]')?.getAttribute('data-view')).toBe(view), { timeout: 90_000 });
  expect(root.lang).toBe('en');
  expect(root.classList.contains('rec-window')).toBe(recording);
  await waitFor(() => expect(root.classList.contains('rec-dim')).toBe(false));
  if (view === 'ScreenPicker') {
    expect(document.querySelector('[data-screen-index]')?.getAttribute('data-screen-index')).toBe('2');
    expect(document.querySelector('[data-screen-index]')?.textContent).toContain('Screen 3');
  }
}, 120_000);
