import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { Backend } from '../backend/client';
import RecordBar from './RecordBar';
import { fakeStudio } from './studioFixture';

beforeEach(() => {
  vi.stubGlobal('ResizeObserver', class {
    constructor(private readonly changed: () => void) {}
    observe() {
      this.changed();
    }
    disconnect() {}
  });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  localStorage.clear();
});

const INFO = {
  area: { x: 0, y: 0, w: 1440, h: 900 }, scale: 1, audio: false, canAudio: true, micDevice: null, systemAudio: false,
  canSystemAudio: false, camera: false, pointer: 'normal', canHidePointer: false,
};

async function bar(status = { phase: 'recording', recordedMs: 61_000, canPause: true }) {
  const studio = fakeStudio();
  let state: (payload: unknown) => void = () => undefined;
  const calls: Record<string, unknown> = {
    ...studio.link,
    recordStatus: vi.fn(async () => status),
    onRecordState: vi.fn(async (take: typeof state) => ((state = take), () => undefined)),
    studioInfo: vi.fn(async () => INFO),
    windowFrame: vi.fn(async () => ({ x: 0, y: 0, width: 400, height: 44 })),
    monitorFrame: vi.fn(async () => ({ x: 0, y: 0, w: 1440, h: 900 })),
  };
  const backend = new Proxy(calls, { get: (target, name: string) => target[name] ?? (target[name] = vi.fn(async () => null)) });
  render(<RecordBar backend={backend as unknown as Backend} />);
  await screen.findByText('1:01');
  return { studio, calls: backend as Record<string, ReturnType<typeof vi.fn>>, send: (payload: unknown) => act(() => state(payload)) };
}

it('shows Stopping recording… at once when Stop is pressed', async () => {
  const b = await bar();
  fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
  expect(screen.getByRole('status').textContent).toBe('Stopping recording…');
  expect(screen.queryByRole('toolbar')).toBeNull();
  expect(b.calls.stopRecording).toHaveBeenCalledTimes(1);
});

it('pauses from its button and from the space bar, and offers only the sources this take can record', async () => {
  const b = await bar();
  expect(screen.getByRole('button', { name: 'Microphone' })).toBeTruthy();
  expect(screen.queryByRole('button', { name: 'Sounds' })).toBeNull();
  expect(screen.queryByRole('combobox', { name: 'Pointer in the video' })).toBeNull();
  fireEvent.click(screen.getByRole('button', { name: 'Pause' }));
  expect(b.calls.pauseRecording).toHaveBeenLastCalledWith(true);
  b.send({ phase: 'paused', recordedMs: 62_000, canPause: true });
  expect(screen.getByText('1:02').title).toBe('Paused');
  fireEvent.keyDown(window, { key: ' ' });
  expect(b.calls.pauseRecording).toHaveBeenLastCalledWith(false);
  expect(screen.getByRole('button', { name: 'Pause' })).toBeTruthy();
});

it('a live tool turns drawing on, and a second click on it gives the screen back', async () => {
  const b = await bar();
  const arrow = screen.getByRole('button', { name: 'Arrow (A)' });
  fireEvent.click(arrow);
  expect(arrow.getAttribute('aria-pressed')).toBe('true');
  expect(b.calls.studioDraw).toHaveBeenLastCalledWith(true);
  expect(b.studio.to('rec-draw', 'studio-style').at(-1)!.payload).toMatchObject({ tool: 'arrow' });
  fireEvent.click(arrow);
  expect(b.calls.studioDraw).toHaveBeenLastCalledWith(false);
  expect(screen.getByRole('button', { name: 'Use apps' }).getAttribute('aria-pressed')).toBe('true');
});

it('lists the microphones with the system default checked when the chosen one is gone', async () => {
  const b = await bar();
  b.calls.studioAudioInputs.mockResolvedValue([{ id: 'usb', name: 'USB Microphone' }]);
  fireEvent.click(screen.getByRole('button', { name: 'Choose the microphone' }));
  const usb = await screen.findByRole('menuitemcheckbox', { name: 'USB Microphone' });
  expect(screen.getByRole('menuitemcheckbox', { name: 'System default' }).getAttribute('aria-checked')).toBe('true');
  fireEvent.click(usb);
  expect(b.calls.studioAudioInput).toHaveBeenCalledWith('usb');
  expect(b.calls.studioAudio).toHaveBeenCalledWith(true);
  expect(screen.queryByRole('menu')).toBeNull();
});

it('picks a live emoji from the search, keeps it first among the recent ones and draws with it', async () => {
  localStorage.setItem('tavrik.recentEmoji', JSON.stringify(['1f600', '1f525']));
  const b = await bar();
  const emojiGroup = screen.getByRole('button', { name: 'Emoji: thumbs up' }).parentElement!;
  fireEvent.click(emojiGroup.querySelector('button[aria-label="More choices"]')!);
  const search = await screen.findByRole('searchbox', { name: 'Search emoji' });
  expect(document.activeElement).toBe(search);
  expect(screen.getByRole('tab', { name: 'Gestures' }).getAttribute('aria-selected')).toBe('true');
  fireEvent.change(search, { target: { value: 'fire' } });
  fireEvent.click(screen.getByRole('button', { name: 'fire' }));
  expect(screen.queryByRole('searchbox')).toBeNull();
  expect(JSON.parse(localStorage.getItem('tavrik.recentEmoji')!)).toEqual(['1f525', '1f600']);
  expect(localStorage.getItem('tavrik.liveEmoji')).toBe('"1f525"');
  expect(b.studio.to('rec-draw', 'studio-style').at(-1)!.payload).toMatchObject({ tool: 'stamp', emoji: '1f525' });
  expect(b.calls.studioDraw).toHaveBeenLastCalledWith(true);
});
