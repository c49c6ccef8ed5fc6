import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { SizeChooser } from './SizeChooser';

afterEach(cleanup);

it('offers the five sizes as radio buttons named after the context and reports the one clicked', () => {
  const onChange = vi.fn();
  const { rerender } = render(<SizeChooser context={{ label: 'Border width', glyph: 'border' }} size="l" onChange={onChange} />);
  const chips = screen.getAllByRole('radio');
  expect(chips.map((c) => [c.getAttribute('aria-label'), c.getAttribute('title'), c.getAttribute('aria-checked')])).toEqual([
    ['Border width: Small', 'Border width: Small', 'false'],
    ['Border width: Medium', 'Border width: Medium', 'false'],
    ['Border width: Large', 'Border width: Large', 'true'],
    ['Border width: Extra large', 'Border width: Extra large', 'false'],
    ['Border width: Huge', 'Border width: Huge', 'false'],
  ]);
  // The glyph is the border ring at each chip's own width.
  expect(chips.map((c) => c.querySelector('rect')?.getAttribute('stroke-width'))).toEqual(['1', '1.8', '2.6', '3.6', '4.8']);

  fireEvent.click(screen.getByRole('radio', { name: 'Border width: Huge' }));
  expect(onChange).toHaveBeenCalledExactlyOnceWith('xxl');

  // The checked chip follows the size it is given, not the default one.
  rerender(<SizeChooser context={{ label: 'Border width', glyph: 'border' }} size="s" onChange={onChange} />);
  expect(screen.getAllByRole('radio').map((c) => c.getAttribute('aria-checked'))).toEqual(['true', 'false', 'false', 'false', 'false']);
});

it('draws the arrow with barbs and the line without', () => {
  const { container, rerender } = render(<SizeChooser context={{ label: 'Line width', glyph: 'arrow' }} size="s" onChange={() => undefined} />);
  const segments = () => (container.querySelector('path')?.getAttribute('d') ?? '').split('M').length - 1;
  expect(segments()).toBe(2);
  rerender(<SizeChooser context={{ label: 'Line width', glyph: 'line' }} size="s" onChange={() => undefined} />);
  expect(segments()).toBe(1);
});
