import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { FirstView } from './firstView';

// Each test starts from a page whose first script has not run yet.
async function freshModules() {
  vi.resetModules();
  return { early: await import('./earlyFirstView'), first: await import('./firstView') };
}

const view: FirstView = {
  path: '/photos/big.jpg', width: 4, height: 3, fullWidth: 4000, fullHeight: 3000,
  exifOrientation: 1, iccProfile: null, colorConverted: false, pixels: new Uint8ClampedArray(4 * 3 * 4).fill(200),
};
const drawn: unknown[][] = [];
const earlyCanvas = () => document.querySelector<HTMLCanvasElement>('canvas.lv-first-view-early');

beforeEach(() => {
  drawn.length = 0;
  vi.stubGlobal('ImageData', class { constructor(public data: Uint8ClampedArray, public width: number, public height: number) {} });
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(
    { putImageData: (...args: unknown[]) => drawn.push(args) } as unknown as RenderingContext);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

it('draws the first view at its own size, fitted over the whole window and out of the pointer’s way', async () => {
  const { early } = await freshModules();
  early.paintEarlyFirstView(view);
  const canvas = earlyCanvas()!;
  expect([canvas.width, canvas.height]).toEqual([4, 3]);
  expect(drawn).toHaveLength(1);
  expect(canvas.style.position).toBe('fixed');
  expect(canvas.style.objectFit).toBe('contain');
  expect(canvas.style.pointerEvents).toBe('none');
  // A second answer draws no second canvas.
  early.paintEarlyFirstView(view);
  expect(document.querySelectorAll('canvas')).toHaveLength(1);
});

it.each([
  ['the viewer takes over', (m: Awaited<ReturnType<typeof freshModules>>) => m.early.releaseEarlyFirstView()],
  ['the first view is spent', (m: Awaited<ReturnType<typeof freshModules>>) => m.first.firstViewSpent()],
])('is gone for good once %s, even when the answer comes later', async (_, end) => {
  const modules = await freshModules();
  modules.early.paintEarlyFirstView(view);
  end(modules);
  expect(earlyCanvas()).toBeNull();
  modules.early.paintEarlyFirstView(view);
  expect(earlyCanvas()).toBeNull();

  const late = await freshModules();
  end(late);
  late.early.paintEarlyFirstView(view);
  expect(earlyCanvas()).toBeNull();
});
