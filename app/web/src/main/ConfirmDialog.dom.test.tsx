import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { ConfirmDialog } from './ConfirmDialog';
import type { Confirmation } from './dialogs';

afterEach(cleanup);

const quit: Confirmation = {
  title: 'Quit and discard unsaved changes in 2 images?',
  message: 'Your changes will be lost.',
  buttons: [{ id: 'cancel', label: 'Cancel', kind: 'primary' }, { id: 'quit', label: 'Quit', kind: 'danger' }],
  cancelId: 'cancel',
};

// jsdom lays nothing out: every button counts as visible.
const visible = () => vi.spyOn(HTMLElement.prototype, 'getClientRects').mockReturnValue([{}] as unknown as DOMRectList);

it('focuses the primary button, keeps Tab inside, answers Escape with the cancel id and gives focus back', () => {
  visible();
  const opener = document.createElement('button');
  document.body.append(opener);
  opener.focus();
  const answer = vi.fn();
  const { unmount } = render(<ConfirmDialog confirmation={quit} answer={answer} />);
  const sheet = screen.getByRole('alertdialog');
  expect(document.activeElement?.textContent).toBe('Cancel');
  fireEvent.keyDown(sheet, { key: 'Tab' });
  expect(document.activeElement?.textContent).toBe('Quit');
  fireEvent.keyDown(sheet, { key: 'Tab' });
  expect(document.activeElement?.textContent).toBe('Cancel');
  fireEvent.keyDown(sheet, { key: 'Tab', shiftKey: true });
  expect(document.activeElement?.textContent).toBe('Quit');
  fireEvent.keyDown(sheet, { key: 'Escape' });
  expect(answer.mock.calls).toEqual([['cancel']]);
  unmount();
  expect(document.activeElement).toBe(opener);
  opener.remove();
});

it('chooses the last button on a backdrop click when no cancel id is given', () => {
  visible();
  const answer = vi.fn();
  render(<ConfirmDialog confirmation={{ title: 'T', buttons: [{ id: 'a', label: 'A' }, { id: 'b', label: 'B' }] }} answer={answer} />);
  expect(document.activeElement?.textContent).toBe('B');
  fireEvent.pointerDown(document.querySelector('.lv-backdrop')!);
  fireEvent.pointerDown(screen.getByRole('alertdialog'));
  expect(answer.mock.calls).toEqual([['b']]);
});
