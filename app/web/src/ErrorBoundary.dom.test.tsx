import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { ErrorBoundary } from './ErrorBoundary';

afterEach(cleanup);

function Broken(): never {
  throw new Error('layer list is undefined');
}

it('keeps the window usable after a rendering error: logs it and offers a reload', async () => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  const logError = vi.fn(async () => Promise.reject({ code: 'io', message: 'log is gone' }));
  const reload = vi.fn();
  render(
    <ErrorBoundary logError={logError} reload={reload}>
      <p>before</p>
      <Broken />
    </ErrorBoundary>,
  );
  expect(screen.getByRole('alert').textContent).toContain('Something went wrong in this window.');
  expect(logError).toHaveBeenCalledTimes(1);
  expect(logError.mock.calls[0]).toEqual([expect.stringMatching(/^render error: Error: layer list is undefined\n.*Broken/s)]);
  fireEvent.click(screen.getByRole('button', { name: 'Reload' }));
  expect(reload).toHaveBeenCalledTimes(1);
});

it('shows its children while they render', () => {
  render(
    <ErrorBoundary logError={vi.fn()}>
      <p>fine</p>
    </ErrorBoundary>,
  );
  expect(screen.getByText('fine')).toBeTruthy();
});
