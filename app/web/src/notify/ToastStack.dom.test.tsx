import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { Notifications } from './notifications';
import { ToastStack } from './ToastStack';

beforeEach(() => {
  vi.useFakeTimers();
  window.localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const texts = () => Array.from(document.querySelectorAll('.lv-toast strong'), (el) => el.textContent);
const passes = (ms: number) => act(() => vi.advanceTimersByTime(ms));

it('dismisses a toast after its time, an error later than the rest', () => {
  const store = new Notifications();
  render(<ToastStack store={store} />);
  act(() => void store.notify('app', 'Plain'));
  act(() => void store.notify('error', 'io', 'disk gone'));
  passes(4499);
  expect(store.toasts.map((t) => t.text)).toEqual(['Plain', 'io']);
  passes(1);
  expect(store.toasts.map((t) => t.text)).toEqual(['io']);
  expect(screen.getByRole('alert').textContent).toContain('disk gone');
  passes(4500);
  expect(store.toasts).toEqual([]);
});

it('draws the newest three of a collapsed stack, and opens and freezes every timer while hovered', () => {
  const store = new Notifications();
  render(<ToastStack store={store} />);
  for (let n = 1; n <= 6; n++) act(() => void store.notify('app', `t${n}`));
  expect(texts()).toEqual(['t6', 't5', 't4']);
  expect(screen.getByLabelText('5 notifications').textContent).toBe('5');
  const stack = document.querySelector('.lv-toasts')!;
  fireEvent.pointerEnter(stack);
  expect(texts()).toEqual(['t6', 't5', 't4', 't3', 't2']);
  passes(60_000);
  expect(store.toasts).toHaveLength(5);
  // Leaving starts every timer again with its full time.
  fireEvent.pointerLeave(stack);
  passes(4499);
  expect(store.toasts).toHaveLength(5);
  passes(1);
  expect(store.toasts).toEqual([]);
});

it('runs the action, then dismisses; "Clear all" clears the open stack', () => {
  const store = new Notifications();
  const run = vi.fn();
  render(<ToastStack store={store} />);
  act(() => void store.notify('edit', 'Closed “a.png”', undefined, { label: 'Undo', run }));
  fireEvent.click(screen.getByText('Undo'));
  expect(run).toHaveBeenCalledTimes(1);
  expect(store.toasts).toEqual([]);
  act(() => void store.notify('app', 'one'));
  act(() => void store.notify('app', 'two'));
  fireEvent.pointerEnter(document.querySelector('.lv-toasts')!);
  fireEvent.click(screen.getByText('Clear all'));
  expect(store.toasts).toEqual([]);
});

it('mutes the category from the toast\'s chooser, which offers no "Hide" for errors', () => {
  const store = new Notifications();
  render(<ToastStack store={store} />);
  act(() => void store.notify('error', 'io'));
  fireEvent.click(screen.getByLabelText('Notifications like this one…'));
  const chooser = screen.getByRole('radiogroup', { name: 'How to show this type of notification' });
  expect(Array.from(chooser.querySelectorAll('[role=radio]'), (b) => b.textContent)).toEqual(['Show', 'Mute']);
  passes(60_000);
  expect(store.toasts).toHaveLength(1);
  fireEvent.keyDown(chooser, { key: 'ArrowRight' });
  expect(store.policy('error')).toBe('mute');
  expect(store.toasts).toEqual([]);
});
