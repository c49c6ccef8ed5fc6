import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_STYLE } from '../editor/style';
import type { Annotation } from '../geometry/types';
import { OptionBar, type OptionHost } from './OptionBar';

afterEach(cleanup);

const red = { r: 232, g: 48, b: 48, a: 255 };
const stamp = { id: 's1', kind: 'stamp', center: { x: 5, y: 5 }, color: red, symbol: 'check', radius: 5, label: 'Approved' } as unknown as Annotation;
const image = { id: 'i1', kind: 'image', bounds: { x: 0, y: 0, width: 4, height: 4 }, opacity: 0.5 } as unknown as Annotation;
const marker = { id: 'm1', kind: 'marker', center: { x: 0, y: 0 }, number: 3, color: red, radius: 5 } as unknown as Annotation;

function show(selection: Annotation[], over: Partial<OptionHost> = {}) {
  let list = selection;
  const h: OptionHost = {
    picture: true, tool: 'select', setTool: vi.fn(), style: DEFAULT_STYLE, setStyle: vi.fn(), stampItem: null, armStamp: vi.fn(),
    place: vi.fn(), pictureAt: () => null, pickFromImage: vi.fn(), selection, hasAnnotations: true, annotationsHidden: false,
    setAnnotationsHidden: vi.fn(), clear: vi.fn(), deleteSelected: vi.fn(),
    updateSelected: vi.fn((change) => void (list = list.map(change))), nextStep: 1, setNextStep: vi.fn(), setStepNumber: vi.fn(),
    textBackground: null, setTextBackground: vi.fn(), ...over,
  };
  render(<OptionBar host={h} full cropDraft={false} cropBar={null} />);
  return { h, list: () => list };
}

describe('option bar', () => {
  it('commits a stamp label trimmed on Enter, as none when blank, and reverts on Escape', () => {
    const { h, list } = show([stamp]);
    const field = screen.getByRole('textbox', { name: 'Text' }) as HTMLInputElement;
    expect(field.placeholder).toBe('No text');
    expect(field.maxLength).toBe(40);
    fireEvent.change(field, { target: { value: 'Draft' } });
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(field.value).toBe('Approved');
    expect(h.updateSelected).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: '  Done  ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect((list()[0] as { label?: string }).label).toBe('Done');
    fireEvent.change(field, { target: { value: '   ' } });
    fireEvent.blur(field);
    expect((list()[0] as { label?: string | null }).label).toBeNull();
  });

  it('applies the opacity when released, dropping the field at 100 %', () => {
    const { list } = show([image]);
    const slider = screen.getByRole('slider');
    fireEvent.change(slider, { target: { value: '30' } });
    expect((list()[0] as { opacity?: number }).opacity).toBe(0.5);
    fireEvent.pointerUp(slider);
    expect((list()[0] as { opacity?: number }).opacity).toBe(0.3);
    fireEvent.change(slider, { target: { value: '100' } });
    fireEvent.keyUp(slider, { key: 'ArrowRight' });
    expect('opacity' in list()[0]).toBe(false);
  });

  it('steps a marker number within 1 to 999', () => {
    const { h } = show([marker]);
    fireEvent.click(screen.getByRole('button', { name: 'One more' }));
    fireEvent.keyDown(screen.getByRole('spinbutton', { name: 'Step number' }), { key: 'ArrowDown' });
    expect(h.setStepNumber).toHaveBeenNthCalledWith(1, 'm1', 4);
    expect(h.setStepNumber).toHaveBeenNthCalledWith(2, 'm1', 2);
  });

  it('hides, shows and clears annotations with the select tool', () => {
    const { h } = show([], { annotationsHidden: true });
    fireEvent.click(screen.getByRole('button', { name: 'Show annotations' }));
    expect(h.setAnnotationsHidden).toHaveBeenCalledWith(false);
    const clear = screen.getByRole('button', { name: 'Clear annotations' });
    expect(clear.title).toBe('Clear annotations (undoable)');
    fireEvent.click(clear);
    expect(h.clear).toHaveBeenCalled();
    cleanup();
    show([], { hasAnnotations: false });
    expect((screen.getByRole('button', { name: 'Hide annotations' }) as HTMLButtonElement).disabled).toBe(true);
  });
});
