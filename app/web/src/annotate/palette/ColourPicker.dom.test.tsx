import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { ColourPicker } from './ColourPicker';

beforeEach(() => window.localStorage.clear());
afterEach(cleanup);

const stored = () => JSON.parse(window.localStorage.getItem('tavrik.customColours') ?? '[]');

function open(colour: { r: number; g: number; b: number; a: number } | null) {
  const onApply = vi.fn();
  const onClose = vi.fn();
  render(<ColourPicker colour={colour} onApply={onApply} onClose={onClose} onPickFromImage={() => undefined} />);
  return { onApply, onClose, hex: screen.getByRole('textbox', { name: 'Hex' }) as HTMLInputElement };
}

it('opens on 210°, 75 %, 90 % without a colour', () => {
  const { hex } = open(null);
  // Hue 210° lies halfway between cyan and blue: green is half of the chroma over the grey part.
  expect(hex.value).toBe('#398fe6');
  expect(screen.getByRole('slider', { name: 'Hue' }).getAttribute('aria-valuenow')).toBe('210');
});

it('commits a hex colour on Enter: applied, remembered first, and closed', () => {
  const { hex, onApply, onClose } = open({ r: 240, g: 50, b: 110, a: 255 });
  expect(hex.value).toBe('#f0326e');
  fireEvent.change(hex, { target: { value: '#F80' } });
  fireEvent.keyDown(hex, { key: 'Enter' });
  expect(onApply).toHaveBeenCalledWith({ r: 255, g: 136, b: 0, a: 255 });
  expect(onClose).toHaveBeenCalled();
  expect(stored()).toEqual(['#ff8800']);
});

it('marks a malformed hex text invalid and commits nothing', () => {
  const { hex, onApply } = open(null);
  fireEvent.change(hex, { target: { value: '#ff88' } });
  expect(hex.getAttribute('aria-invalid')).toBe('true');
  fireEvent.keyDown(hex, { key: 'Enter' });
  expect(onApply).not.toHaveBeenCalled();
});

it('keeps the hue through a grey and commits arrow steps when the key is released', () => {
  const { hex, onApply } = open({ r: 255, g: 0, b: 0, a: 255 });
  const hue = screen.getByRole('slider', { name: 'Hue' });
  fireEvent.keyDown(hue, { key: 'ArrowRight', shiftKey: true });
  expect(hue.getAttribute('aria-valuenow')).toBe('10');
  expect(onApply).not.toHaveBeenCalled();
  fireEvent.keyUp(hue, { key: 'ArrowRight' });
  expect(onApply).toHaveBeenCalledTimes(1);
  fireEvent.change(hex, { target: { value: '#808080' } });
  expect(hue.getAttribute('aria-valuenow')).toBe('10');
  fireEvent.keyDown(hue, { key: 'End' });
  expect(hue.getAttribute('aria-valuenow')).toBe('359');
});

it('lists the custom colours; choosing one commits it and moves it to the front', () => {
  window.localStorage.setItem('tavrik.customColours', JSON.stringify(['#111111', '#222222']));
  const { onApply, onClose } = open(null);
  fireEvent.click(screen.getByRole('button', { name: '#222222' }));
  expect(onApply).toHaveBeenCalledWith({ r: 34, g: 34, b: 34, a: 255 });
  expect(onClose).toHaveBeenCalled();
  expect(stored()).toEqual(['#222222', '#111111']);
});
