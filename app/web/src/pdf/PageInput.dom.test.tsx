import { fireEvent, render, screen } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import { PageInput } from './PageInput';

it('selects the page number when a press focuses the field, so the typing replaces it, and goes there on Enter', () => {
  const onGo = vi.fn();
  render(<PageInput page={12} count={300} onGo={onGo} />);
  const field = screen.getByLabelText('Page number') as HTMLInputElement;
  expect(fireEvent.mouseDown(field)).toBe(false);
  expect(document.activeElement).toBe(field);
  expect([field.selectionStart, field.selectionEnd]).toEqual([0, 2]);
  expect(fireEvent.mouseDown(field)).toBe(true);
  fireEvent.change(field, { target: { value: '25a0' } });
  fireEvent.keyDown(field, { key: 'Enter' });
  expect(onGo).toHaveBeenCalledExactlyOnceWith(250);
});
