import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import type { Backend } from '../backend/client';
import { RegionPicker, ScreenPicker } from './Pickers';

afterEach(cleanup);

// jsdom's window is 1024 × 768.
function picker(windows: unknown) {
  let pointer: (at: { x: number; y: number } | null) => void = () => undefined;
  const backend = {
    recordWindows: vi.fn(async () => windows),
    recordRegionPicked: vi.fn(async () => undefined),
    onRecordPointer: vi.fn(async (take: typeof pointer) => ((pointer = take), () => undefined)),
  };
  const { container } = render(<RegionPicker backend={backend as unknown as Backend} />);
  const surface = container.querySelector('[data-view="RegionPicker"]')!;
  const drag = (from: [number, number], to: [number, number]) => {
    fireEvent.pointerDown(surface, { button: 0, pointerId: 1, clientX: from[0], clientY: from[1] });
    fireEvent.pointerMove(surface, { pointerId: 1, clientX: to[0], clientY: to[1] });
    fireEvent.pointerUp(surface, { button: 0, pointerId: 1, clientX: to[0], clientY: to[1] });
  };
  return { backend, surface, drag, point: (at: { x: number; y: number } | null) => act(() => pointer(at)) };
}

it('picks a dragged region only when it is at least 8 pixels both ways, and only once', async () => {
  const p = picker(null);
  await screen.findByText('Drag to choose the area to record. Esc cancels.');
  p.drag([10, 10], [17, 210]);
  expect(p.backend.recordRegionPicked).not.toHaveBeenCalled();
  expect(screen.getByText('Drag to choose the area to record. Esc cancels.')).toBeTruthy();
  p.drag([300, 200], [100, 100]);
  expect(p.backend.recordRegionPicked).toHaveBeenCalledExactlyOnceWith({ x: 100, y: 100, w: 200, h: 100 });
  p.drag([0, 0], [500, 500]);
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(p.backend.recordRegionPicked).toHaveBeenCalledTimes(1);
});

it('takes a failed window list as region mode, and Escape as no pick', async () => {
  const p = picker(Promise.reject({ code: 'io', message: 'background task failed: x' }));
  await screen.findByText('Drag to choose the area to record. Esc cancels.');
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(p.backend.recordRegionPicked).toHaveBeenCalledExactlyOnceWith(null);
});

it('offers the window under the pointer, cut to the screen, but not a 5-pixel strip of one', async () => {
  const p = picker([
    { rect: { x: 1019, y: 0, w: 800, h: 600 }, title: 'Beyond — Strip' },
    { rect: { x: -50, y: 100, w: 400, h: 300 }, title: 'Notes — Draft' },
  ]);
  await screen.findByText('Click a window to record it. Esc cancels.');
  p.point({ x: 1021, y: 50 });
  expect(screen.queryByText('Beyond — Strip')).toBeNull();
  fireEvent.pointerDown(p.surface, { button: 0, clientX: 1021, clientY: 50 });
  expect(p.backend.recordRegionPicked).not.toHaveBeenCalled();
  p.point({ x: 20, y: 150 });
  expect(screen.getByText('Notes — Draft')).toBeTruthy();
  fireEvent.pointerDown(p.surface, { button: 0, clientX: 20, clientY: 150 });
  expect(p.backend.recordRegionPicked).toHaveBeenCalledExactlyOnceWith({ x: 0, y: 100, w: 350, h: 300 });
});

it('a right click cancels the region picker', async () => {
  const p = picker(null);
  await screen.findByText('Drag to choose the area to record. Esc cancels.');
  fireEvent.pointerDown(p.surface, { button: 2, clientX: 5, clientY: 5 });
  expect(p.backend.recordRegionPicked).toHaveBeenCalledExactlyOnceWith(null);
});

it('the screen picker names its screen, lights up under the pointer and answers once', async () => {
  let hover: (screen: number) => void = () => undefined;
  const backend = {
    recordScreenPicked: vi.fn(async () => undefined),
    onRecordHover: vi.fn(async (take: typeof hover) => ((hover = take), () => undefined)),
  };
  const { container } = render(<ScreenPicker backend={backend as unknown as Backend} screenIndex={1} />);
  expect(screen.getByText('Screen 2')).toBeTruthy();
  const root = container.querySelector('[data-view="ScreenPicker"]')!;
  await waitFor(() => expect(backend.onRecordHover).toHaveBeenCalled());
  act(() => hover(1));
  expect(root.classList.contains('lv-rec-screen-hover')).toBe(true);
  act(() => hover(0));
  expect(root.classList.contains('lv-rec-screen-hover')).toBe(false);
  fireEvent.keyDown(window, { key: 'Escape' });
  fireEvent.pointerUp(root, { button: 0 });
  expect(backend.recordScreenPicked.mock.calls).toEqual([[false]]);
});
