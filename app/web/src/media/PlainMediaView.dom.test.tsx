import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MediaWindow, type MediaCalls } from './mediaWindow';
import { fitScale, PlainMediaView } from './PlainMediaView';

afterEach(cleanup);

async function opened(kind: string, format: string) {
  const calls = {
    probeMedia: async () => ({ kind, format, save: null }),
    openMedia: async (path: string) => ({ path, fileName: 'Trip.webm', kind, format, save: null, url: 'http://127.0.0.1:9/tok/0/Trip.webm' }),
    loadAnimation: vi.fn(), fetchFrame: vi.fn(),
  } as unknown as MediaCalls;
  const media = new MediaWindow(calls);
  await media.open(`/clips/Trip.${format}`);
  return media;
}

describe('PlainMediaView', () => {
  it('plays a video muted in a loop from the media server, hidden until its size is known', async () => {
    const media = await opened('video', 'webm');
    render(<PlainMediaView media={media} />);
    const video = document.querySelector('video')!;
    expect(video.getAttribute('src')).toBe('http://127.0.0.1:9/tok/0/Trip.webm');
    expect([video.muted, video.loop, video.autoplay, video.hasAttribute('playsinline')]).toEqual([true, true, true, true]);
    expect(video.style.visibility).toBe('hidden');
    Object.defineProperty(video, 'videoWidth', { value: 640 });
    Object.defineProperty(video, 'videoHeight', { value: 360 });
    fireEvent.loadedMetadata(video);
    expect(media.plain?.natural).toEqual({ width: 640, height: 360 });
    expect(video.style.visibility).toBe('');
    act(() => media.step('rotateRight'));
    expect(video.style.transform).toBe('rotate(90deg)');
    expect(screen.getByRole('toolbar', { name: 'Video' })).toBeTruthy();
    expect(screen.getByRole('slider', { name: 'Seek' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Unmute' })).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('says so when the video cannot be decoded', async () => {
    const media = await opened('video', 'webm');
    render(<PlainMediaView media={media} />);
    const video = document.querySelector('video')!;
    Object.defineProperty(video, 'error', { value: { code: 4 } });
    fireEvent.error(video);
    expect(screen.getByRole('alert').textContent).toBe('This video cannot be played here.');
  });

  it('shows a still in a picture element without video controls', async () => {
    const media = await opened('still', 'avif');
    render(<PlainMediaView media={media} />);
    const picture = screen.getByAltText('Trip.webm');
    fireEvent.load(picture);
    expect(media.plain?.natural).toEqual({ width: 480, height: 270 });
    expect(screen.queryByRole('toolbar')).toBeNull();
  });
});

it.each([
  [{ width: 1000, height: 800 }, { width: 640, height: 360 }, 44, 1], // never enlarged
  [{ width: 432, height: 800 }, { width: 1600, height: 900 }, 44, 0.25],
  [{ width: 1000, height: 332 }, { width: 1600, height: 900 }, 44, 256 / 900],
  [{ width: 1000, height: 332 }, { width: 1600, height: 900 }, 0, 0.33333],
])('fits %j around media of %j with %i px of controls at %f', (stage, natural, controls, scale) => {
  expect(fitScale(stage, natural, controls)).toBeCloseTo(scale, 4);
});
