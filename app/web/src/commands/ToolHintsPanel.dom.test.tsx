import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { ToolHintsPanel } from './ToolHintsPanel';

afterEach(cleanup);

it('names the tool with its letter and shows the keys for this system', () => {
  render(<ToolHintsPanel tool="select" shape="rect" selection />);
  const panel = screen.getByRole('complementary', { name: 'Tool hints' });
  expect(panel.querySelector('strong')!.textContent).toBe('Select (V)');
  const keys = Array.from(panel.querySelectorAll('kbd')).map((k) => k.textContent);
  expect(keys).toEqual(['Shift + click', 'Alt + drag', 'Arrows', 'Ctrl+C / Ctrl+X / Ctrl+V', 'Ctrl+D', '⌫', 'Esc']);
});
