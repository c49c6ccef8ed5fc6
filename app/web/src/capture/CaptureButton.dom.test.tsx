import { cleanup, createEvent, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CaptureButton } from './CaptureButton';
import type { CaptureLayer } from './captureLayer';

afterEach(cleanup);

function show(modes: string[], running: unknown = null) {
  const layer = {
    capabilities: { modes, videoModes: ['screen'], sizedWindow: true }, shortcuts: { screen: 'CommandOrControl+Shift+1' }, running, screenChoice: false,
    capture: vi.fn(async () => undefined), captureSized: vi.fn(), record: vi.fn(), recordSized: vi.fn(),
  };
  render(<CaptureButton layer={layer as unknown as CaptureLayer} advanced />);
  return { layer, main: screen.getByRole('button', { name: 'Capture' }) as HTMLButtonElement, arrow: screen.getByRole('button', { name: 'More capture options' }) as HTMLButtonElement };
}

describe('the capture split button', () => {
  it('captures in region mode when offered, else the first mode, with the tooltip naming the shortcut', () => {
    const region = show(['screen', 'region']);
    expect(region.main.title).toBe('Capture region');
    fireEvent.click(region.main);
    expect(region.layer.capture).toHaveBeenCalledWith('region');
    cleanup();
    const screenOnly = show(['screen', 'window']);
    expect(screenOnly.main.title).toBe('Capture screen (Ctrl+Shift+1)');
  });

  it('opens the menu "Capture" from the arrow and runs the chosen entry', () => {
    const { arrow, layer } = show(['region', 'screen']);
    fireEvent.click(arrow);
    const menu = screen.getByRole('menu', { name: 'Capture' });
    expect(Array.from(menu.querySelectorAll('[role="menuitem"]'), (item) => item.textContent)).toEqual(
      ['Region…', 'ScreenCtrl+Shift+1', 'Sized window…', 'Record screen']);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Sized window…' }));
    expect(layer.captureSized).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('closes on a second press of the arrow rather than opening again', () => {
    const { arrow } = show(['region']);
    fireEvent.pointerDown(arrow, { button: 0 });
    fireEvent.click(arrow, { detail: 1 });
    expect(screen.getByRole('menu')).toBeTruthy();
    fireEvent.pointerDown(arrow, { button: 0 });
    fireEvent.click(arrow, { detail: 1 });
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('cancels the press that opens the menu, which the browser would otherwise follow with a mouse press that closes it', () => {
    const { arrow } = show(['region']);
    const press = createEvent.pointerDown(arrow, { button: 0 });
    fireEvent(arrow, press);
    expect([press.defaultPrevented, screen.queryByRole('menu') !== null]).toEqual([true, true]);
    // A right press opens nothing and keeps its own meaning.
    cleanup();
    const right = show(['region']);
    const other = createEvent.pointerDown(right.arrow, { button: 2 });
    fireEvent(right.arrow, other);
    expect([other.defaultPrevented, screen.queryByRole('menu')]).toEqual([false, null]);
  });

  it('rests, both parts, while a capture or recording runs', () => {
    const { main, arrow } = show(['region'], { kind: 'record', mode: 'screen', shown: true, cancellable: true });
    expect([main.disabled, arrow.disabled]).toEqual([true, true]);
  });
});
