import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { Notifications } from '../notify/notifications';
import { ProgressRunner } from '../documents/progressRunner';
import type { EditProgress } from '../backend/records';
import { ProgressBox } from './ProgressBox';

afterEach(cleanup);

function setUp() {
  let report: (p: EditProgress) => void = () => undefined;
  const calls = {
    onEditProgress: vi.fn(async (take: (p: EditProgress) => void) => ((report = take), () => undefined)),
    cancelEdit: vi.fn(async () => undefined),
  };
  const runner = new ProgressRunner(calls, new Notifications(() => 0));
  render(<ProgressBox runner={runner} />);
  return { runner, calls, progress: (fraction: number) => act(() => report({ fraction, stage: 'x' })) };
}

it('shows nothing while no job runs, then the label with a moving bar, then the fraction', async () => {
  const { runner, progress } = setUp();
  expect(screen.queryByRole('dialog')).toBeNull();
  await act(async () => void runner.run('Saving video…', () => new Promise(() => undefined)));
  expect(screen.getByRole('dialog').textContent).toContain('Saving video…');
  const bar = screen.getByRole('progressbar') as HTMLProgressElement;
  expect(bar.hasAttribute('value')).toBe(false);
  progress(0.42);
  expect(bar.getAttribute('value')).toBe('42');
  const cancel = screen.getByRole('button', { name: 'Cancel' });
  expect(cancel.title).toBe('Cancel (Esc)');
  expect(document.activeElement).toBe(cancel);
});

it('cancels with the button and with Escape, only while a job runs', async () => {
  const { runner, calls } = setUp();
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(calls.cancelEdit).not.toHaveBeenCalled();
  await act(async () => void runner.run('Editing video…', () => new Promise(() => undefined)));
  fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
  fireEvent.keyDown(document.body, { key: 'Escape' });
  expect(calls.cancelEdit).toHaveBeenCalledTimes(2);
});

it("shows a picture edit's stage in place of its label, and no Cancel for a job that cannot be stopped", async () => {
  const { runner, calls, progress } = setUp();
  await act(async () => void runner.run({ text: 'Upscaling {factor}×…', values: { factor: 4 } }, () => new Promise(() => undefined)));
  expect(screen.getByRole('dialog').textContent).toContain('Upscaling 4×…');
  progress(0.3);
  expect(screen.getByRole('dialog').textContent).toContain('x');
  expect(screen.getByRole('dialog').textContent).not.toContain('Upscaling');
  cleanup();
  const fixed = setUp();
  await act(async () => void fixed.runner.run({ text: 'Opening image…', fixed: true }, () => new Promise(() => undefined)));
  expect(screen.getByRole('dialog').textContent).toContain('Opening image…');
  expect(screen.queryByRole('button', { name: 'Cancel' })).toBeNull();
  fireEvent.keyDown(document.body, { key: 'Escape' });
  expect(fixed.calls.cancelEdit).not.toHaveBeenCalled();
  expect(calls.cancelEdit).not.toHaveBeenCalled();
});
