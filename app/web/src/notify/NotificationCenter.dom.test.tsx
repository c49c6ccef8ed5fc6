import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { NotificationCenter } from './NotificationCenter';
import { Notifications } from './notifications';

const MIN = 60_000;
let clock = Date.UTC(2026, 5, 10, 12);
beforeEach(() => window.localStorage.clear());
afterEach(cleanup);

const times = (category: string) =>
  Array.from(document.querySelectorAll(`[data-category="${category}"] li`), (li) => li.querySelector('time')?.textContent ?? null);

it('labels entries 11 minutes apart both, and 9 minutes apart only the newer', () => {
  const store = new Notifications(() => clock);
  clock = Date.UTC(2026, 5, 10, 12);
  store.notify('save', 'Saved');
  clock += 11 * MIN;
  store.notify('save', 'Saved');
  store.notify('edit', 'Edit cancelled');
  clock += 9 * MIN;
  store.notify('edit', 'Annotations cleared');
  render(<NotificationCenter store={store} now={() => clock} />);
  expect(times('save')).toEqual(['9 min. ago', '20 min. ago']);
  expect(times('edit')).toEqual(['Now', null]);
  expect(screen.getByText('4 notifications')).toBeTruthy();
});

it('reads muted entries when it opens, and empties a group or everything', () => {
  const store = new Notifications();
  store.setPolicy('clipboard', 'mute');
  store.notify('clipboard', 'Annotation copied');
  store.notify('app', 'Open an image first');
  expect(store.unread).toBe(1);
  render(<NotificationCenter store={store} />);
  expect(store.unread).toBe(0);
  act(() => void store.notify('clipboard', 'Diagnostics copied'));
  expect(store.unread).toBe(0);
  fireEvent.click(document.querySelector('[data-category="clipboard"] .lv-center-policies button:last-child')!);
  expect(store.entries.map((e) => e.text)).toEqual(['Open an image first']);
  fireEvent.click(screen.getByText('Clear all'));
  expect(screen.getByText('No notifications yet.')).toBeTruthy();
});
