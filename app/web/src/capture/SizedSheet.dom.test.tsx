import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CaptureLayer } from './captureLayer';
import { SizedSheet } from './SizedSheet';
import { SIZED_KEY } from './sizedSize';

afterEach(cleanup);
beforeEach(() => localStorage.clear());

const WINDOWS = [{ id: 101, title: 'Notes — Editor' }, { id: 102, title: 'Terminal' }];

async function open(sizableWindows: () => Promise<unknown> = async () => WINDOWS) {
  const layer = { submitSized: vi.fn(), close: vi.fn() };
  render(<SizedSheet layer={layer as unknown as CaptureLayer} target="capture" calls={{ sizableWindows: vi.fn(sizableWindows) as never }} />);
  await act(async () => undefined);
  const field = (name: string) => screen.getByRole('textbox', { name }) as HTMLInputElement;
  const type = (name: string, value: string) => fireEvent.change(field(name), { target: { value } });
  const capture = () => screen.getByRole('button', { name: 'Capture' }) as HTMLButtonElement;
  const pressed = () => screen.getAllByRole('button').filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => b.textContent);
  return { layer, field, type, capture, pressed };
}

describe('the sized-capture sheet', () => {
  it.each([
    ['0', '800', false],
    ['16385', '800', false],
    ['1280', '', false],
    ['12 80', '800', false],
    ['16384', '16384', true],
    ['1', '1', true],
  ])('width %j and height %j can be captured: %s', async (width, height, valid) => {
    const { type, capture } = await open();
    type('Width in pixels', width);
    type('Height in pixels', height);
    expect(capture().disabled).toBe(!valid);
    expect(screen.queryByText('Each side must be between 1 and 16384 px') === null).toBe(valid);
  });

  it('starts from the stored size, turns it, presses the matching preset, and stores what it submits', async () => {
    localStorage.setItem(SIZED_KEY, JSON.stringify({ width: 1920, height: 1080, restore: false }));
    const { layer, field, capture, pressed } = await open();
    expect(pressed()).toEqual(['Landscape', '1920 × 1080']);
    fireEvent.click(screen.getByRole('button', { name: 'Portrait' }));
    expect([field('Width in pixels').value, field('Height in pixels').value]).toEqual(['1080', '1920']);
    expect(pressed()).toEqual(['Portrait', '1080 × 1920']);
    fireEvent.click(screen.getByRole('button', { name: '800 × 1280' }));
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '102' } });
    fireEvent.click(capture());
    expect(layer.submitSized).toHaveBeenCalledWith('capture', { id: 102, width: 800, height: 1280, restore: false });
  });

  it('cannot capture without another window, and shows why a listing failed', async () => {
    const empty = await open(async () => []);
    expect(screen.getByRole('combobox').textContent).toBe('No other window is open');
    expect(empty.capture().disabled).toBe(true);
    cleanup();
    const failed = await open(() => Promise.reject({ code: 'io', message: 'no window list' }));
    expect(screen.getByRole('alert').textContent).toBe('no window list');
    expect(failed.capture().disabled).toBe(true);
  });

  it('keeps the chosen window across a refresh while it is still open', async () => {
    let windows = WINDOWS;
    await open(async () => windows);
    fireEvent.change(screen.getByRole('combobox'), { target: { value: '102' } });
    windows = [{ id: 103, title: 'Mail' }, ...WINDOWS];
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Refresh' })));
    expect((screen.getByRole('combobox') as HTMLSelectElement).value).toBe('102');
    windows = [{ id: 103, title: 'Mail' }];
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: 'Refresh' })));
    expect((screen.getByRole('combobox') as HTMLSelectElement).value).toBe('103');
  });
});
