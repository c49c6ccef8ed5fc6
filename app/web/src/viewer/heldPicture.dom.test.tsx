import { act, cleanup, render } from '@testing-library/react';
import { createRef } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { Coverage } from './tileRenderer';
import { Viewer, type ViewerHandle } from './Viewer';
import { stubViewerLayout } from './viewerLayoutStub';

// An edit's result in the viewer, over a stand-in renderer whose tiles come when the test says.
const figures = { cpuMs: 0, level: 0, drawn: 4, complete: true, loaded: 0, inflight: 0, pending: 0, gpuBytes: 0 };
const state = { coverage: 'whole' as Coverage, tileUploaded: [] as Array<() => void> };
vi.mock('./tileRenderer', () => ({
  createTileRenderer: (_canvas: HTMLCanvasElement, hooks: { onTileUploaded: () => void }) => {
    state.tileUploaded.push(hooks.onTileUploaded);
    const nothing = () => undefined;
    return {
      ok: true,
      renderer: {
        setBackground: nothing, setDocument: nothing, setExtent: nothing, setHideImage: nothing, setAdjust: nothing, prefetch: nothing,
        request: nothing, dispose: nothing, stats: () => null, coverage: () => state.coverage, draw: () => ({ ...figures }),
      },
    };
  },
}));

const backend = { fetchTile: vi.fn(async () => new Uint8Array(0)) };
const summary = (docId: number) => ({ docId, width: 1600, height: 1200, tileSize: 512, levels: [{ width: 1600, height: 1200, cols: 4, rows: 3 }] });

beforeEach(() => {
  state.coverage = 'whole';
  state.tileUploaded.length = 0;
  stubViewerLayout();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const frames = () => act(async () => {
  await new Promise((resolve) => setTimeout(resolve, 40));
});

it('keeps the turned preview on the canvas until the turned picture\'s tiles are in, then shows it as it is', async () => {
  const handle = createRef<ViewerHandle>();
  const { container, rerender } = render(<Viewer ref={handle} backend={backend} doc={summary(1)} previewRotation={3} />);
  await frames();
  const canvas = container.querySelector('canvas')!;
  const turn = () => (container.querySelector('.lv-viewer-turn') as HTMLElement).style.transform;
  expect([turn(), canvas.style.transform]).toEqual(['rotate(3deg)', '']);

  state.coverage = 'coming';
  act(() => handle.current!.expect(summary(2)));
  rerender(<Viewer ref={handle} backend={backend} doc={summary(2)} previewRotation={0} />);
  await frames();
  // The page around it has the result already; the canvas still has the picture before, turned as it was.
  expect([turn(), canvas.style.transform]).toEqual(['', 'translate(400px, 300px) rotate(3deg) translate(-400px, -300px)']);

  state.coverage = 'whole';
  act(() => state.tileUploaded.forEach((arrived) => arrived()));
  expect(canvas.style.transform).toBe('');
});
