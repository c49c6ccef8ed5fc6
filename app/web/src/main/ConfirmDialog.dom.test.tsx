import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { fillPlaceholders, type TranslateValues } from '../i18n/localiser';
import { ConfirmDialog } from './ConfirmDialog';
import type { Confirmation } from './dialogs';

// A dictionary of the test's own: the dialog looks up its keys when it shows them.
const FRENCH: Record<string, string> = {
  'Save changes to “{fileName}”?': 'Enregistrer les modifications de « {fileName} » ?',
  'Your changes will be lost if you don’t save them.': 'Vos modifications seront perdues si vous ne les enregistrez pas.',
  'Save…': 'Enregistrer…',
};
vi.mock('../i18n', () => ({ t: (text: string, values?: TranslateValues) => fillPlaceholders(FRENCH[text] ?? text, values) }));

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

it('translates the title, the message and the labels by their English keys, and fills the values in afterwards', () => {
  visible();
  render(<ConfirmDialog answer={() => undefined} confirmation={{
    title: 'Save changes to “{fileName}”?',
    message: 'Your changes will be lost if you don’t save them.',
    // A file name is a value, never part of the key, even when it looks like a placeholder.
    values: { fileName: 'Save…{fileName}.png' },
    buttons: [{ id: 'cancel', label: 'Cancel' }, { id: 'save', label: 'Save…', kind: 'primary' }],
    cancelId: 'cancel',
  }} />);
  expect(screen.getByRole('heading').textContent).toBe('Enregistrer les modifications de « Save…{fileName}.png » ?');
  expect(screen.getByRole('alertdialog').querySelector('p')?.textContent).toBe('Vos modifications seront perdues si vous ne les enregistrez pas.');
  expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(['Cancel', 'Enregistrer…']);
  expect(document.activeElement?.textContent).toBe('Enregistrer…');
});
