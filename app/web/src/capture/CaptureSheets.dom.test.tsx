import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { CaptureLayer } from './captureLayer';
import { PermissionSheet } from './PermissionSheet';
import { RecordSetupSheet, type SetupCalls } from './RecordSetupSheet';

afterEach(cleanup);

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('the permission sheet', () => {
  it('keeps Try Again disabled while it checks, and says so when access is still missing', async () => {
    let answer!: (granted: boolean) => void;
    const layer = { retryPermission: vi.fn(() => new Promise<boolean>((done) => (answer = done))), close: vi.fn(), openCaptureSettings: vi.fn() };
    render(<PermissionSheet layer={layer as unknown as CaptureLayer} />);
    expect(screen.getByRole('dialog', { name: 'Screen Recording permission' })).toBeTruthy();
    expect(document.activeElement).toBe(button('Open System Settings'));
    fireEvent.click(button('Try Again'));
    expect(button('Try Again').disabled).toBe(true);
    await act(async () => answer(false));
    expect(button('Try Again').disabled).toBe(false);
    expect(screen.getByRole('alert').textContent).toBe('Access is still not granted. If you just switched it on, quit and reopen the app, then try again.');
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(layer.close).toHaveBeenCalledTimes(1);
  });
});

describe('the recording-setup sheet', () => {
  function open(setup: unknown, overrides: Partial<Record<keyof SetupCalls, unknown>> = {}, capabilities: unknown = null) {
    const layer = { close: vi.fn(), checkCapabilities: vi.fn(async () => capabilities), startRecordingFromSetup: vi.fn() };
    const calls = {
      recordSetup: vi.fn(async () => setup), installRecordTools: vi.fn(async () => undefined), openUrl: vi.fn(async () => undefined),
      writeClipboardText: vi.fn(async () => undefined), ...overrides,
    };
    render(<RecordSetupSheet layer={layer as unknown as CaptureLayer} calls={calls as unknown as SetupCalls} />);
    return { layer, calls };
  }
  const FFMPEG = { missing: ['ffmpeg', 'pulseaudio'], command: 'sudo apt install ffmpeg', canInstall: true, downloadUrl: 'https://ffmpeg.org/download.html' };

  it('names the missing tools, offers the command to copy, and reports a failed install', async () => {
    const { calls } = open(FFMPEG, { installRecordTools: vi.fn(() => Promise.reject({ code: 'io', message: 'no package manager' })) });
    await act(async () => undefined);
    expect(screen.getByText('To record videos, Lorvane needs ffmpeg + pulseaudio. It is free, but it is not installed on this computer.')).toBeTruthy();
    expect(screen.getByText('Or run this command in a terminal:')).toBeTruthy();
    fireEvent.click(button('Copy'));
    await act(async () => undefined);
    expect(calls.writeClipboardText).toHaveBeenCalledWith('sudo apt install ffmpeg');
    expect(button('Copied')).toBeTruthy();
    fireEvent.click(screen.getByRole('link', { name: 'Download page' }));
    expect(calls.openUrl).toHaveBeenCalledWith('https://ffmpeg.org/download.html');
    await act(async () => void fireEvent.click(button('Install for me')));
    expect(screen.getByRole('alert').textContent).toBe('Installation failed: no package manager');
  });

  it.each([
    ['tools now found', { videoModes: ['screen'] }, 'Video recording is ready.'],
    ['tools still missing', { videoModes: [] }, 'Still not found. If you just installed it, wait a moment and try again, or restart Lorvane.'],
    ['no answer', null, 'Still not found. If you just installed it, wait a moment and try again, or restart Lorvane.'],
  ])('checks again with %s', async (_, capabilities, said) => {
    const { layer } = open({ ...FFMPEG, canInstall: false, command: null, downloadUrl: null }, {}, capabilities);
    await act(async () => undefined);
    expect(screen.getByText('Install ffmpeg + pulseaudio with your system’s package manager.')).toBeTruthy();
    await act(async () => void fireEvent.click(button('Check again')));
    expect(screen.getByText(said)).toBeTruthy();
    if (capabilities?.videoModes.length) {
      fireEvent.click(button('Start recording'));
      expect(layer.startRecordingFromSetup).toHaveBeenCalledTimes(1);
    }
  });

  it('says recording is not available when nothing is missing, also when the core cannot tell', async () => {
    open(null, { recordSetup: vi.fn(() => Promise.reject({ code: 'io', message: 'x' })) });
    await act(async () => undefined);
    expect(screen.getByText('Screen recording is not available on this computer')).toBeTruthy();
    expect(button('Close')).toBeTruthy();
  });
});
