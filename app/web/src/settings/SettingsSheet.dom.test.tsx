import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Json } from '../backend/records';
import { Notifications } from '../notify/notifications';
import type { SheetCapabilities } from './captureRows';
import type { SettingsCalls } from './preferences';
import { NO_SHORTCUTS, type Shortcuts } from './shortcutRecorder';
import { SettingsSheet } from './SettingsSheet';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
});

beforeEach(() => {
  // jsdom lays nothing out: every control counts as visible to the sheet's Tab trap.
  vi.spyOn(HTMLElement.prototype, 'getClientRects').mockReturnValue([{}] as unknown as DOMRectList);
});

const EVERY_MODE: SheetCapabilities = {
  platform: 'linux', modes: ['region', 'window', 'screen'], videoModes: ['region', 'window', 'screen'], notes: ['Window capture needs a window manager.'],
};

function core(prefs: Record<string, Json> = {}, shortcuts: Partial<Shortcuts> = {}, updates = false) {
  return {
    prefGet: vi.fn(async (key: string) => prefs[key] ?? null),
    prefSet: vi.fn(async (_key: string, _value: Json) => undefined),
    captureShortcuts: vi.fn(async (): Promise<Json> => ({ shortcuts: { ...NO_SHORTCUTS, ...shortcuts }, errors: [] })),
    setCaptureShortcuts: vi.fn(async (sent: Record<string, Json>): Promise<Json> => ({ shortcuts: sent, errors: [] })),
    updateSupported: vi.fn(async () => updates),
  } satisfies SettingsCalls;
}

// The sheet opened over `backend`, after its reads have come back.
async function open(backend = core(), options: { capabilities?: SheetCapabilities | null; shortcuts?: Partial<Shortcuts> } = {}) {
  const props = {
    onShortcuts: vi.fn(), onWheel: vi.fn(), onClose: vi.fn(), notifications: new Notifications(() => 0),
  };
  const view = render(
    <SettingsSheet backend={backend} capabilities={options.capabilities === undefined ? EVERY_MODE : options.capabilities}
      shortcuts={options.shortcuts ?? null} mac={false} {...props} />,
  );
  await act(async () => undefined);
  return { ...props, view, backend };
}

const tab = (name: string) => screen.getByRole('tab', { name });
const sheetKey = (key: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(document.activeElement!, { key, ...init });

describe('the tabs', () => {
  it('step with the arrows, wrapping, jump with Home and End, and take the focus along', async () => {
    await open();
    expect(document.activeElement).toBe(tab('General'));
    const steps: [string, string][] = [
      ['ArrowDown', 'Capture'], ['ArrowRight', 'Shortcuts'], ['ArrowDown', 'Notifications'], ['ArrowDown', 'General'],
      ['ArrowUp', 'Notifications'], ['ArrowLeft', 'Shortcuts'], ['Home', 'General'], ['End', 'Notifications'],
    ];
    for (const [key, name] of steps) {
      sheetKey(key);
      expect(tab(name).getAttribute('aria-selected')).toBe('true');
      expect(document.activeElement).toBe(tab(name));
    }
    expect(screen.getByRole('tabpanel').textContent).toContain('Reset to defaults');
  });

  it('leave the tab list with Tab, skipping the tabs that are not selected', async () => {
    await open();
    sheetKey('Tab');
    expect(document.activeElement).toBe(screen.getByRole('radio', { name: 'Match system' }));
    sheetKey('Tab', { shiftKey: true });
    sheetKey('Tab', { shiftKey: true });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close' }));
  });

  it('close on Escape and give the focus back to where it was', async () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    const { onClose, view } = await open();
    sheetKey('Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
    view.unmount();
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });

  it('keep menu accelerators from acting behind the sheet, but leave copy and paste alone', async () => {
    await open();
    expect(sheetKey('s', { ctrlKey: true })).toBe(false);
    expect(sheetKey('c', { ctrlKey: true })).toBe(true);
  });
});

describe('the export defaults', () => {
  it.each<[string, Record<string, Json>, boolean]>([
    ['PNG', { 'export.format': 'png' }, true],
    ['TIFF', { 'export.format': 'tiff' }, true],
    ['BMP', { 'export.format': 'bmp' }, true],
    ['lossless WebP', { 'export.format': 'webp', 'export.webpLossless': true }, true],
    ['lossy WebP', { 'export.format': 'webp' }, false],
    ['JPEG', { 'export.format': 'jpeg' }, false],
  ])('quality for %s is disabled: %s', async (_, prefs, disabled) => {
    await open(core(prefs));
    expect((screen.getByRole('slider', { name: /Quality/ }) as HTMLInputElement).disabled).toBe(disabled);
  });

  it('writes the quality once the slider rests', async () => {
    vi.useFakeTimers();
    const { backend } = await open(core({ 'export.format': 'jpeg' }));
    const slider = screen.getByRole('slider', { name: /Quality/ });
    fireEvent.change(slider, { target: { value: '60' } });
    act(() => vi.advanceTimersByTime(200));
    fireEvent.change(slider, { target: { value: '45' } });
    act(() => vi.advanceTimersByTime(200));
    expect(backend.prefSet).not.toHaveBeenCalled();
    expect(screen.getByText('45')).toBeTruthy();
    act(() => vi.advanceTimersByTime(50));
    expect(backend.prefSet.mock.calls).toEqual([['export.quality', 45]]);
  });

  it('writes a waiting quality at once when the sheet closes 100 ms after the move', async () => {
    vi.useFakeTimers();
    const { backend, view } = await open(core({ 'export.format': 'jpeg' }));
    fireEvent.change(screen.getByRole('slider', { name: /Quality/ }), { target: { value: '30' } });
    act(() => vi.advanceTimersByTime(100));
    view.unmount();
    expect(backend.prefSet.mock.calls).toEqual([['export.quality', 30]]);
    vi.advanceTimersByTime(1000);
    expect(backend.prefSet).toHaveBeenCalledTimes(1);
  });

  it('writes the format and the check boxes as they change, and the enabled slider follows', async () => {
    const { backend } = await open();
    fireEvent.change(screen.getByRole('combobox', { name: 'Format' }), { target: { value: 'webp' } });
    expect((screen.getByRole('slider', { name: /Quality/ }) as HTMLInputElement).disabled).toBe(false);
    fireEvent.click(screen.getByRole('checkbox', { name: 'WebP lossless' }));
    expect((screen.getByRole('slider', { name: /Quality/ }) as HTMLInputElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Compress PNG (at most 256 colours)' }));
    expect(backend.prefSet.mock.calls).toEqual([['export.format', 'webp'], ['export.webpLossless', true], ['export.pngCompress', true]]);
  });
});

describe('the page preferences', () => {
  it('applies and stores the theme and the wheel mode at once', async () => {
    const { onWheel } = await open();
    fireEvent.click(screen.getByRole('radio', { name: 'Dark' }));
    expect(document.documentElement.dataset.theme).toBe('dark');
    expect(localStorage.getItem('lv.theme')).toBe('dark');
    fireEvent.click(within(screen.getByRole('radiogroup', { name: 'Mouse wheel mode' })).getByRole('radio', { name: 'Pan' }));
    expect(localStorage.getItem('tavrik.wheelMode')).toBe('"pan"');
    expect(onWheel).toHaveBeenCalledWith('pan');
  });

  it('offers the updates only where this build can update itself', async () => {
    await open();
    expect(screen.queryByRole('checkbox', { name: 'Check for updates automatically' })).toBeNull();
    cleanup();
    const { backend } = await open(core({ 'updates.auto': false }, {}, true));
    const check = screen.getByRole('checkbox', { name: 'Check for updates automatically' }) as HTMLInputElement;
    expect(check.checked).toBe(false);
    fireEvent.click(check);
    expect(backend.prefSet).toHaveBeenCalledWith('updates.auto', true);
  });
});

describe('the capture shortcuts', () => {
  const recorder = (name: string) => screen.getByRole('button', { name });

  async function capture(backend = core({}, { region: 'CommandOrControl+Shift+2', screen: 'Shift+PrintScreen' })) {
    const opened = await open(backend);
    fireEvent.click(tab('Capture'));
    return opened;
  }

  it('records a combination, sends the whole set and hands the answer to the window', async () => {
    const { backend, onShortcuts } = await capture();
    fireEvent.click(recorder('Capture window'));
    expect(recorder('Capture window').textContent).toBe('Press a shortcut…');
    sheetKey('Shift', { code: 'ShiftLeft', shiftKey: true });
    sheetKey('w', { code: 'KeyW', ctrlKey: true, shiftKey: true });
    await act(async () => undefined);
    const sent = { ...NO_SHORTCUTS, region: 'CommandOrControl+Shift+2', window: 'CommandOrControl+Shift+W', screen: 'Shift+PrintScreen' };
    expect(backend.setCaptureShortcuts.mock.calls).toEqual([[sent]]);
    expect(onShortcuts).toHaveBeenCalledWith(sent);
    expect(recorder('Capture window').textContent).toBe('Ctrl+Shift+W');
  });

  it('refuses an accelerator another row has and sends nothing', async () => {
    const { backend } = await capture();
    fireEvent.click(recorder('Capture screen'));
    sheetKey('@', { code: 'Digit2', ctrlKey: true, shiftKey: true });
    await act(async () => undefined);
    expect(screen.getByRole('alert').textContent).toBe('Already used by “Capture region”');
    expect(backend.setCaptureShortcuts).not.toHaveBeenCalled();
    expect(recorder('Capture screen').textContent).toBe('Shift+PrintScreen');
  });

  it('keeps recording after a refused key, and Escape stops it without closing the sheet', async () => {
    const { onClose } = await capture();
    fireEvent.click(recorder('Capture window'));
    sheetKey('a', { code: 'KeyA' });
    expect(screen.getByRole('alert').textContent).toBe('Include ⌘/Ctrl, Alt or Shift (F-keys and PrintScreen work alone)');
    expect(recorder('Capture window').textContent).toBe('Press a shortcut…');
    sheetKey('Escape');
    expect(onClose).not.toHaveBeenCalled();
    expect(recorder('Capture window').textContent).toBe('Not set');
  });

  it("shows the core's registration failures on their rows and a failed call on the changed row", async () => {
    const backend = core({}, { region: 'CommandOrControl+Shift+2' });
    backend.setCaptureShortcuts.mockResolvedValueOnce({
      shortcuts: { ...NO_SHORTCUTS, region: 'CommandOrControl+Shift+2', screen: 'F5' },
      errors: [{ key: 'screen', accelerator: 'F5', message: 'F5 is taken by another program' }],
    });
    backend.setCaptureShortcuts.mockRejectedValueOnce({ code: 'io', message: 'the key grab failed' });
    await capture(backend);
    fireEvent.click(recorder('Capture screen'));
    sheetKey('F5', { code: 'F5' });
    await act(async () => undefined);
    expect(screen.getByRole('alert').textContent).toBe('F5 is taken by another program');
    fireEvent.click(screen.getByRole('button', { name: 'Clear Capture region shortcut' }));
    await act(async () => undefined);
    expect(backend.setCaptureShortcuts.mock.calls[1][0]).toMatchObject({ region: null, screen: 'F5' });
    expect(screen.getAllByRole('alert').map((alert) => alert.textContent)).toEqual(['the key grab failed', 'F5 is taken by another program']);
  });

  it('clears a row with Backspace and stops recording when the focus leaves', async () => {
    const { backend } = await capture();
    fireEvent.click(recorder('Capture region'));
    sheetKey('Backspace', { code: 'Backspace' });
    await act(async () => undefined);
    expect(backend.setCaptureShortcuts.mock.calls[0][0]).toMatchObject({ region: null });
    fireEvent.click(recorder('Capture window'));
    fireEvent.blur(recorder('Capture window'));
    expect(recorder('Capture window').textContent).toBe('Not set');
  });

  it('tells a system without capture so, and writes the window hiding at once', async () => {
    const { backend } = await open(core(), { capabilities: { platform: 'linux', modes: [], videoModes: [], notes: ['No display server.'] } });
    fireEvent.click(tab('Capture'));
    expect(screen.getByText('Screen capture is not available on this system.')).toBeTruthy();
    expect(screen.getByText('No display server.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Capture region' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Record region…' })).toBeTruthy();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Hide this window while capturing' }));
    expect(backend.prefSet).toHaveBeenCalledWith('capture.hideWindow', false);
  });

  it('lists the shortcuts in force on the Shortcuts tab', async () => {
    await capture();
    fireEvent.click(tab('Shortcuts'));
    const section = screen.getByRole('region', { name: 'Capture' });
    expect(section.textContent).toContain('Ctrl+Shift+2');
    expect(section.textContent).not.toContain('Record');
  });
});

describe('the notification policies', () => {
  it('change a policy and reset them all', async () => {
    const { notifications } = await open();
    fireEvent.click(tab('Notifications'));
    const reset = screen.getByRole('button', { name: 'Reset to defaults' }) as HTMLButtonElement;
    expect(reset.disabled).toBe(true);
    const clipboard = document.querySelector('[data-category="clipboard"]') as HTMLElement;
    fireEvent.click(within(clipboard).getByRole('radio', { name: 'Hide' }));
    expect(notifications.policy('clipboard')).toBe('hide');
    expect(reset.disabled).toBe(false);
    fireEvent.click(reset);
    expect(notifications.policy('clipboard')).toBe('show');
    expect(reset.disabled).toBe(true);
  });
});
