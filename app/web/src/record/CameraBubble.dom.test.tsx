import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import type { Backend } from '../backend/client';
import CameraBubble from './CameraBubble';
import { fakeStudio } from './studioFixture';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  localStorage.clear();
});

const AREA = { x: 0, y: 0, w: 1440, h: 900 };

async function bubble(getUserMedia: (c: MediaStreamConstraints) => Promise<MediaStream>) {
  vi.stubGlobal('navigator', { ...navigator, mediaDevices: { getUserMedia: vi.fn(getUserMedia), enumerateDevices: vi.fn(async () => []) } });
  const studio = fakeStudio();
  const frames: unknown[] = [];
  const backend = {
    ...studio.link,
    studioInfo: vi.fn(async () => ({ area: AREA })),
    studioCameraFull: vi.fn(async () => undefined),
    windowFrame: vi.fn(async () => ({ x: 300, y: 500, width: 212, height: 212 })),
    setWindowPlace: vi.fn(async (x: number, y: number) => void frames.push(['place', x, y])),
    setWindowSize: vi.fn(async (w: number, h: number) => void frames.push(['size', w, h])),
  };
  const { container } = render(<CameraBubble backend={backend as unknown as Backend} />);
  await waitFor(() => expect(studio.listening('studio-cmd')).toBe(true));
  return { studio, backend, frames, root: container.querySelector('[data-view="CameraBubble"]')! };
}

it('says the camera is unavailable when neither the chosen nor the default camera opens', async () => {
  localStorage.setItem('tavrik.recordCameraDevice', '"gone"');
  const b = await bubble(async () => Promise.reject(new DOMException('denied', 'NotAllowedError')));
  expect(await screen.findByText('Camera unavailable')).toBeTruthy();
  const asked = (navigator.mediaDevices.getUserMedia as ReturnType<typeof vi.fn>).mock.calls.map((c) => (c[0] as MediaStreamConstraints).video);
  expect(asked).toEqual([
    { width: 1280, height: 720, deviceId: { exact: 'gone' } },
    { width: 1280, height: 720 },
  ]);
  // It can still be picked by a click.
  fireEvent.pointerDown(b.root, { button: 0, clientX: 100, clientY: 100, screenX: 108, screenY: 780 });
  fireEvent.pointerUp(b.root, { button: 0, clientX: 100, clientY: 100, screenX: 108, screenY: 780 });
  expect(b.studio.to('rec-bar', 'studio-camera-pick')).toHaveLength(1);
});

it('fills the recorded area on the bar\'s full-screen command and goes back to its frame on Escape', async () => {
  const b = await bubble(async () => Promise.reject(new Error('no camera')));
  act(() => b.studio.deliver('studio-cmd', { cmd: 'fullscreen' }));
  await waitFor(() => expect(b.studio.to('rec-bar', 'studio-camera-state').map((s) => s.payload)).toEqual([{ fullscreen: true }]));
  expect(b.frames).toEqual([['place', 0, 0], ['size', 1440, 900]]);
  expect(b.backend.studioCameraFull).toHaveBeenLastCalledWith(true);
  fireEvent.keyDown(window, { key: 'Escape' });
  await waitFor(() => expect(b.backend.studioCameraFull).toHaveBeenLastCalledWith(false));
  expect(b.frames.slice(2)).toEqual([['place', 300, 500], ['size', 212, 212]]);
});

it('sends its frame to the selection overlay only while selected', async () => {
  const b = await bubble(async () => Promise.reject(new Error('no camera')));
  act(() => b.studio.deliver('studio-camera-selected', { on: true }));
  fireEvent.wheel(b.root, { deltaY: -20 });
  await waitFor(() => expect(b.studio.to('rec-ui', 'studio-camera-box').at(-1)!.payload).toMatchObject({ box: { w: expect.any(Number) } }));
  const box = (b.studio.to('rec-ui', 'studio-camera-box').at(-1)!.payload as { box: { w: number; x: number } }).box;
  expect(box.w).toBeCloseTo(32 + 180 * Math.exp(0.2));
  act(() => b.studio.deliver('studio-camera-selected', { on: false }));
  expect(b.studio.to('rec-ui', 'studio-camera-box').at(-1)!.payload).toEqual({ box: null });
});

it('shows the camera until it disappears, then says it is unavailable', async () => {
  const track = new EventTarget() as EventTarget & { stop: () => void };
  track.stop = vi.fn();
  const stream = { getTracks: () => [track], getVideoTracks: () => [track] } as unknown as MediaStream;
  const b = await bubble(async () => stream);
  await waitFor(() => expect(b.root.querySelector('video')).not.toBeNull());
  act(() => void track.dispatchEvent(new Event('ended')));
  expect(b.root.querySelector('video')).toBeNull();
  expect(screen.getByText('Camera unavailable')).toBeTruthy();
});

it('snaps a dragged bubble 24 points from the area\'s left edge, and a click without moving picks it', async () => {
  const b = await bubble(async () => Promise.reject(new Error('no camera')));
  await waitFor(() => expect(b.backend.windowFrame).toHaveBeenCalled());
  const at = (screenX: number, screenY: number) => ({ button: 0, clientX: 106, clientY: 106, screenX, screenY });
  fireEvent.pointerDown(b.root, at(406, 606));
  fireEvent.pointerMove(b.root, at(300, 600));
  fireEvent.pointerMove(b.root, at(126, 606));
  fireEvent.pointerUp(b.root, at(126, 606));
  await waitFor(() => expect(b.frames.at(-2)).toEqual(['place', 8, 500]));
  expect(b.studio.to('rec-bar', 'studio-camera-pick')).toHaveLength(0);
});
