import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, useReducer } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ModeBar } from './ModeBar';
import { PixelSelectionBar } from './PixelSelectionBar';
import { ResizeDialog } from './ResizeDialog';
import { editWindow, result } from './editToolsFixture';
import type { PixelContext } from './pixelActions';

afterEach(cleanup);

const view = { scale: 1, cx: 200, cy: 150 };
const viewport = { width: 400, height: 300 };

function shown() {
  const w = editWindow();
  const copyRegion = vi.fn(async () => undefined);
  const regionImage = vi.fn(async () => ({ dataUrl: 'data:image/png;base64,AAAA', width: 50, height: 40 }));
  const pixels: PixelContext = { annotator: w.annotator, tools: w.tools, calls: { copyRegion, regionImage }, notifications: w.notifications, reportError: vi.fn() };
  function Window() {
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    useEffect(() => w.tools.subscribe(redraw), []);
    useEffect(() => w.annotator.subscribe(redraw), []);
    return (
      <>
        <ModeBar tools={w.tools} />
        <PixelSelectionBar pixels={pixels} view={view} viewport={viewport} />
      </>
    );
  }
  render(<Window />);
  return { ...w, copyRegion, regionImage };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('a mode bar', () => {
  it('holds Apply back with its reason until a margin is set, applies on Enter and closes on Escape', async () => {
    const w = shown();
    await act(async () => w.tools.run('extend'));
    const bar = screen.getByRole('toolbar', { name: 'Extend canvas' });
    expect(button('Apply').disabled).toBe(true);
    expect(button('Apply').title).toBe('Enter a margin to add');
    fireEvent.click(button('Square'));
    const margins = ['Left', 'Top', 'Right', 'Bottom'].map((side) => (screen.getByLabelText(`${side} margin in pixels`) as HTMLInputElement).value);
    expect(margins).toEqual(['0', '50', '0', '50']);
    expect(bar.textContent).toContain('400 × 400 px');
    expect(button('Apply').title).toBe('Apply (Enter)');
    fireEvent.change(screen.getByLabelText('Left margin in pixels'), { target: { value: '9999' } });
    expect((screen.getByLabelText('Left margin in pixels') as HTMLInputElement).value).toBe('800');

    // Enter on a button presses that button, not Apply.
    fireEvent.keyDown(button('Square'), { key: 'Enter' });
    expect(w.tools.running).toBe(false);
    await act(async () => void fireEvent.keyDown(document.body, { key: 'Enter' }));
    await vi.waitFor(() => expect(w.calls.editImage).toHaveBeenCalledWith(1, { op: 'extend', left: 800, top: 50, right: 0, bottom: 50 }, null, null));
    await act(() => w.answerWith(result(2, 1600, 400)));
    expect(screen.queryByRole('toolbar', { name: 'Extend canvas' })).toBeNull();

    await act(async () => w.tools.run('adjust'));
    fireEvent.keyDown(document.body, { key: 'Escape', ctrlKey: true });
    expect(screen.queryByRole('toolbar', { name: 'Adjust colours' })).not.toBeNull();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(screen.queryByRole('toolbar', { name: 'Adjust colours' })).toBeNull();
  });

  it('removes the selected red-eye circle with Delete', async () => {
    const w = shown();
    await act(async () => w.tools.run('redEye'));
    act(() => w.tools.setMode({ kind: 'redEye', eyes: [{ x: 10, y: 10, radius: 5 }, { x: 40, y: 40, radius: 6 }], selected: 0 }));
    expect(screen.getByRole('toolbar', { name: 'Fix red eyes' }).textContent).toContain('2 circles');
    fireEvent.keyDown(document.body, { key: 'Delete' });
    expect(w.tools.mode).toEqual({ kind: 'redEye', eyes: [{ x: 40, y: 40, radius: 6 }], selected: null });
    expect(button('Remove selected').disabled).toBe(true);
  });
});

describe('the bar of the selected pixels', () => {
  it('lifts the pixels into a selected layer in one edit, its buttons held while the edit runs', async () => {
    const w = shown();
    expect(screen.queryByRole('toolbar', { name: 'Selected pixels' })).toBeNull();
    act(() => w.annotator.setPixelSelection({ x: 10, y: 20, width: 50, height: 40 }, 'rect'));
    const bar = screen.getByRole('toolbar', { name: 'Selected pixels' });
    fireEvent.pointerDown(bar);
    fireEvent.click(button('Move as layer'));
    await vi.waitFor(() => expect(w.calls.editImage).toHaveBeenCalledWith(1, { op: 'clear' }, { x: 10, y: 20, width: 50, height: 40 }, 'rect'));
    expect(w.regionImage).toHaveBeenCalledWith(1, { x: 10, y: 20, width: 50, height: 40 }, 'rect');
    expect(['Copy', 'Cut', 'Delete', 'Move as layer', 'Filters'].map((name) => button(name).disabled)).toEqual([true, true, true, true, true]);
    await act(() => w.answerWith(result(2, 400, 300)));
    expect(w.annotator.annotations.map((a) => a.kind)).toEqual(['arrow', 'image']);
    expect(w.annotator.selected.map((a) => a.kind)).toEqual(['image']);
    expect(w.annotator.pixelSelection).toBeNull();
    expect(screen.queryByRole('toolbar', { name: 'Selected pixels' })).toBeNull();
  });

  it('offers the filters, background removal with its reason when the machine has none', async () => {
    const w = shown();
    w.calls.editCapabilities.mockResolvedValue({ removeBackground: [], maxPixels: 1e8 });
    await act(async () => void w.tools.start());
    act(() => w.annotator.setPixelSelection({ x: 10, y: 20, width: 50, height: 40 }, 'ellipse'));
    fireEvent.click(button('Filters'));
    const items = screen.getAllByRole('menuitem').map((item) => [item.textContent, (item as HTMLButtonElement).disabled, item.title]);
    expect(items.slice(-3)).toEqual([
      ['Pixelate', false, ''], ['Remove background', true, 'Background removal is not available on this machine'], ['Fix red eyes', false, ''],
    ]);
    expect(items.map((i) => i[0]).slice(0, 7)).toEqual(['Brighten', 'Darken', 'Increase contrast', 'Black & white', 'Saturate', 'Warmer', 'Cooler']);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Black & white' }));
    await vi.waitFor(() => expect(w.calls.editImage).toHaveBeenCalledWith(1,
      { op: 'adjust', exposure: 0, temperature: 0, brightness: 0, contrast: 0, saturation: -100 }, { x: 10, y: 20, width: 50, height: 40 }, 'ellipse'));
  });
});

describe('the resize dialog', () => {
  it('follows a typed width with the height and both percents, and sends the new size', () => {
    const onResize = vi.fn();
    render(<ResizeDialog picture={{ width: 1000, height: 500 }} maxPixels={268_435_456} onResize={onResize} onCancel={vi.fn()} />);
    expect(button('Resize').disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Width in pixels'), { target: { value: '500' } });
    const values = ['Width in pixels', 'Height in pixels', 'Width in percent', 'Height in percent'].map((l) => (screen.getByLabelText(l) as HTMLInputElement).value);
    expect(values).toEqual(['500', '250', '50', '50']);
    expect(screen.getByRole('dialog').textContent).toContain('0.13 MP (original 1000 × 500, 0.50 MP)');
    fireEvent.change(screen.getByLabelText('Height in pixels'), { target: { value: '2.5' } });
    expect(screen.getByRole('alert').textContent).toBe('Use whole pixels');
    fireEvent.click(button('50%'));
    fireEvent.click(button('Resize'));
    expect(onResize).toHaveBeenCalledWith({ width: 500, height: 250 });
  });
});
