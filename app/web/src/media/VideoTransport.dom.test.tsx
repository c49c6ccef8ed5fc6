import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { VideoTransport } from './VideoTransport';

afterEach(cleanup);

// A video element of a known length whose track is 1000 px wide from x = 0.
function videoOf(duration: number) {
  const video = document.createElement('video');
  Object.defineProperty(video, 'duration', { value: duration });
  video.pause = vi.fn();
  return video;
}

function mount(duration: number, busy = false) {
  const video = videoOf(duration);
  const onTrim = vi.fn();
  render(<VideoTransport video={video} busy={busy} onTrim={onTrim} />);
  act(() => { video.dispatchEvent(new Event('durationchange')); });
  const track = document.querySelector('.lv-trim') as HTMLElement | null;
  if (track) track.getBoundingClientRect = () => ({ left: 0, width: 1000, top: 0, height: 10, right: 1000, bottom: 10, x: 0, y: 0, toJSON: () => null });
  return { video, onTrim };
}

const handle = (title: string) => screen.getByTitle(title);
const START = 'Drag to cut the start of the video';
const END = 'Drag to cut the end of the video';

describe('VideoTransport', () => {
  it.each([[0.39, false], [5, true]])('offers trimming on a %f s video: handles shown %s', (duration, shown) => {
    mount(duration);
    expect(screen.queryByTitle(START) !== null).toBe(shown);
    expect(screen.getByRole('button', { name: 'Loop' }).getAttribute('aria-pressed')).toBe('false');
  });

  it('offers no trim while busy', () => {
    mount(5, true);
    expect(screen.queryByTitle(START)).toBeNull();
  });

  it('keeps 0.2 s when the start is dragged past the end, seeks to the moving edge and trims on release', () => {
    const { video, onTrim } = mount(10);
    fireEvent.pointerDown(handle(START), { button: 0, pointerId: 1 });
    expect(video.pause).toHaveBeenCalled();
    fireEvent.pointerMove(handle(START), { clientX: 1200, pointerId: 1 });
    expect(video.currentTime).toBeCloseTo(9.8);
    expect(screen.getAllByText('0:00').length).toBeGreaterThan(0); // the kept length, 0.2 s
    fireEvent.pointerUp(handle(START), { pointerId: 1 });
    expect(onTrim).toHaveBeenCalledTimes(1);
    expect(onTrim.mock.calls[0][0]).toBeCloseTo(9.8);
    expect(onTrim.mock.calls[0][1]).toBe(10);
  });

  it('does not trim when a handle is released where it started, nor after a cancelled pointer', () => {
    const { onTrim } = mount(10);
    fireEvent.pointerDown(handle(END), { button: 0, pointerId: 1 });
    fireEvent.pointerMove(handle(END), { clientX: 999.5, pointerId: 1 });
    fireEvent.pointerUp(handle(END), { pointerId: 1 });
    fireEvent.pointerDown(handle(START), { button: 0, pointerId: 2 });
    fireEvent.pointerMove(handle(START), { clientX: 300, pointerId: 2 });
    fireEvent.pointerCancel(handle(START), { pointerId: 2 });
    fireEvent.pointerUp(handle(START), { pointerId: 2 });
    expect(onTrim).not.toHaveBeenCalled();
    expect(document.querySelector('.lv-trim-cut')).toBeNull();
  });
});

it('says so instead of its controls when the video cannot be played (no decoder, or the file is gone)', () => {
  const { video } = mount(5);
  Object.defineProperty(video, 'error', { value: { code: 4 } });
  act(() => { video.dispatchEvent(new Event('error')); });
  expect(screen.getByRole('alert').textContent).toBe('This video cannot be played here.');
  expect(screen.queryByRole('toolbar')).toBeNull();
});
