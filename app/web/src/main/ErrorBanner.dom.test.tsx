import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { fillPlaceholders, type TranslateValues } from '../i18n/localiser';
import { ErrorBanner } from './ErrorBanner';

// A dictionary of the test's own, so that what is translated by key shows.
const GERMAN: Record<string, string> = {
  '“{name}” could not be opened.': '„{name}“ konnte nicht geöffnet werden.',
  'Its format is not supported.': 'Das Format wird nicht unterstützt.',
  'No supported images in that folder.': 'Keine unterstützten Bilder in diesem Ordner.',
  Details: 'Einzelheiten',
};
vi.mock('../i18n', () => ({ t: (text: string, values?: TranslateValues) => fillPlaceholders(GERMAN[text] ?? text, values) }));

afterEach(cleanup);

it('tells what happened to which file, with the code and the message behind the disclosure', () => {
  const dismiss = vi.fn();
  render(<ErrorBanner onDismiss={dismiss} error={{
    code: 'unsupported', message: 'unrecognized image format',
    // A name that looks like a placeholder stays as it is: values are filled after translation.
    sentence: [{ text: '“{name}” could not be opened.', values: { name: '{name}.txt' } }, { text: 'Its format is not supported.' }],
  }} />);
  const banner = screen.getByRole('alert');
  expect(banner.querySelector('.lv-banner-text > span')?.textContent)
    .toBe('„{name}.txt“ konnte nicht geöffnet werden. Das Format wird nicht unterstützt.');
  expect(banner.querySelector('summary')?.textContent).toBe('Einzelheiten');
  expect(banner.querySelector('details code')?.textContent).toBe('unsupported: unrecognized image format');
  fireEvent.click(screen.getByRole('button', { name: 'Dismiss error' }));
  expect(dismiss).toHaveBeenCalledTimes(1);
});

it('shows an error without a sentence as its code and translated message', () => {
  render(<ErrorBanner onDismiss={() => undefined} error={{ code: 'invalid', message: 'No supported images in that folder.' }} />);
  expect(screen.getByRole('alert').textContent).toBe('invalid: Keine unterstützten Bilder in diesem Ordner.Dismiss');
  expect(document.querySelector('details')).toBeNull();
});
