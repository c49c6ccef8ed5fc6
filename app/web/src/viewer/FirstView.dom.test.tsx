import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { FirstView } from './firstView';
import { Viewer } from './Viewer';
import { stubViewerLayout } from './viewerLayoutStub';

// The launch picture's first view against the full picture: a stand-in renderer says when a frame
// drew every visible tile, which is when the full picture is on screen.
const figures = { cpuMs: 0, level: 0, drawn: 0, complete: false, loaded: 0, inflight: 1, pending: 0, gpuBytes: 0 };
const invalidate: Array<() => void> = [];
vi.mock('./tileRenderer', () => ({
  createTileRenderer: (_canvas: HTMLCanvasElement, hooks: { onInvalidate: () => void }) => {
    invalidate.push(hooks.onInvalidate);
    const nothing = () => undefined;
    return {
      ok: true,
      renderer: {
        setBackground: nothing, setDocument: nothing, setExtent: nothing, setHideImage: nothing, setAdjust: nothing,
        request: nothing, dispose: nothing, stats: () => null, draw: () => ({ ...figures }),
      },
    };
  },
}));

const first: FirstView = {
  path: '/photos/big.jpg', width: 400, height: 300, fullWidth: 1600, fullHeight: 1200,
  exifOrientation: 6, iccProfile: 'Display P3', colorConverted: true, pixels: new Uint8ClampedArray(400 * 300 * 4),
};
const spent = vi.fn();
vi.mock('./firstView', async (original) => ({
  ...await original<typeof import('./firstView')>(),
  firstViewAsked: () => Promise.resolve(first),
  firstViewSpent: () => spent(),
}));

const backend = { fetchTile: vi.fn(async () => new Uint8Array(0)) };
// The full decode's summary: as the first view says, unless told otherwise.
const full = (facts: Record<string, unknown> = {}) => ({
  docId: 1, path: first.path, width: 1600, height: 1200, tileSize: 512, exifOrientation: 6, iccProfile: 'Display P3',
  colorConverted: true, levels: [{ width: 1600, height: 1200, cols: 4, rows: 3 }], ...facts,
});

beforeEach(() => {
  Object.assign(figures, { drawn: 0, complete: false, inflight: 1, pending: 0 });
  spent.mockReset();
  stubViewerLayout();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const standIn = (container: HTMLElement) => container.querySelector<HTMLCanvasElement>('canvas.lv-first-view');
// Lets the answer arrive and the frames that follow it run.
const settle = () => act(async () => {
  await new Promise((resolve) => setTimeout(resolve, 40));
});
const redraw = () => act(async () => {
  invalidate.forEach((run) => run());
  await new Promise((resolve) => setTimeout(resolve, 40));
});

it('stands where the fitted picture will be until the full picture is drawn whole, then is gone for good', async () => {
  const { container, rerender } = render(<Viewer backend={backend} doc={null} />);
  await settle();
  const shown = standIn(container)!;
  expect(shown).toBeTruthy();
  // 1600 x 1200 fits 800 x 600 exactly.
  expect([shown.style.left, shown.style.top, shown.style.width, shown.style.height]).toEqual(['0px', '0px', '800px', '600px']);
  expect(screen.queryByText('Open an image or folder, or drop one here.')).toBeNull();

  rerender(<Viewer backend={backend} doc={full()} />);
  Object.assign(figures, { drawn: 6, inflight: 2 });
  await redraw();
  expect(standIn(container)).toBeTruthy();
  expect(spent).not.toHaveBeenCalled();

  Object.assign(figures, { complete: true });
  await redraw();
  expect(standIn(container)).toBeNull();
  expect(spent).toHaveBeenCalled();
});

it('takes over from the first script’s copy over the whole window as soon as it is drawn', async () => {
  vi.stubGlobal('ImageData', class {});
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({ putImageData: () => undefined } as unknown as RenderingContext);
  // A page whose first script has just run: an earlier test's viewer has long taken over in this one.
  vi.resetModules();
  const { paintEarlyFirstView } = await import('./earlyFirstView');
  const { Viewer: FreshViewer } = await import('./Viewer');
  paintEarlyFirstView(first);
  const early = () => document.querySelector('canvas.lv-first-view-early');
  expect(early()).toBeTruthy();
  const { container } = render(<FreshViewer backend={backend} doc={null} />);
  expect(early()).toBeTruthy();
  await settle();
  expect(standIn(container)).toBeTruthy();
  expect(early()).toBeNull();
  vi.unstubAllGlobals();
});

it('stands in at once on a page too busy to draw frames yet, fitted to the stage', async () => {
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 0);
  const { container } = render(<Viewer backend={backend} doc={full()} />);
  await settle();
  const shown = standIn(container)!;
  expect(shown).toBeTruthy();
  expect([shown.style.left, shown.style.top, shown.style.width, shown.style.height]).toEqual(['0px', '0px', '800px', '600px']);
});

it.each([
  ['another orientation', { exifOrientation: 1, width: 1200, height: 1600 }],
  ['another orientation of the same size', { exifOrientation: 3 }],
  ['another colour profile', { iccProfile: 'Adobe RGB (1998)' }],
  ['no colour conversion', { iccProfile: null, colorConverted: false }],
  ['another picture', { path: '/photos/other.jpg' }],
])('is never shown over a full decode with %s', async (_, facts) => {
  let everShown = false;
  const watch = new MutationObserver(() => {
    everShown ||= document.querySelector('canvas.lv-first-view') !== null;
  });
  watch.observe(document.body, { childList: true, subtree: true });
  render(<Viewer backend={backend} doc={full(facts)} />);
  await settle();
  await redraw();
  watch.disconnect();
  expect(everShown).toBe(false);
  expect(spent).toHaveBeenCalled();
});
