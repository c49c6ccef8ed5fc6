import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import type { RecordingCalls } from './recordingState';
import { RecordPill } from './RecordPill';

afterEach(cleanup);

it('follows the take: its mode and time, Paused, and only a spinner while stopping', async () => {
  let state: (payload: unknown) => void = () => undefined;
  const calls = {
    recordStatus: vi.fn(async () => ({ phase: 'recording', recordedMs: 5_000, canPause: true })),
    onRecordState: vi.fn(async (take: typeof state) => ((state = take), () => undefined)),
    stopRecording: vi.fn(async () => undefined),
    cancelRecording: vi.fn(async () => undefined),
    pauseRecording: vi.fn(async () => undefined),
  };
  render(<RecordPill calls={calls as unknown as RecordingCalls} mode="window" />);
  expect(await screen.findByText('Recording window…')).toBeTruthy();
  expect(screen.getByText('0:05')).toBeTruthy();
  act(() => state({ phase: 'paused', recordedMs: 7_000, canPause: true }));
  expect(screen.getByText('Paused')).toBeTruthy();
  fireEvent.click(screen.getByRole('button', { name: 'Resume' }));
  expect(calls.pauseRecording).toHaveBeenCalledWith(false);
  act(() => state({ phase: 'recording', recordedMs: 7_000, canPause: false }));
  expect(screen.queryByRole('button', { name: 'Pause' })).toBeNull();
  fireEvent.click(screen.getByRole('button', { name: 'Stop' }));
  expect(screen.getByRole('status').textContent).toBe('Stopping recording…');
  expect(screen.queryByRole('button')).toBeNull();
});
