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

it('folds and unfolds a group from its head, which names the group, counts it and marks a quiet policy', () => {
  const store = new Notifications();
  store.setPolicy('save', 'mute');
  store.notify('save', 'Saved');
  store.notify('save', 'Saved as an editable document');
  store.notify('edit', 'Edit cancelled');
  render(<NotificationCenter store={store} />);
  const head = (category: string) => document.querySelector<HTMLButtonElement>(`[data-category="${category}"] .lv-center-head`)!;
  const rows = (category: string) => document.querySelectorAll(`[data-category="${category}"] li`).length;
  expect([rows('save'), rows('edit')]).toEqual([2, 1]);
  expect(head('save').getAttribute('aria-expanded')).toBe('true');
  expect(head('save').querySelector('.lv-center-label')!.textContent).toBe('Saved and exported');
  expect(head('save').querySelector('.lv-center-count')!.textContent).toBe('2');
  const mark = head('save').querySelector('[role="img"]')!;
  expect([mark.getAttribute('aria-label'), mark.getAttribute('title')]).toEqual(['Mute', 'Keep these in the notification center without showing them']);
  expect(head('edit').querySelector('[role="img"]')).toBeNull();

  fireEvent.click(head('save'));
  expect([rows('save'), rows('edit')]).toEqual([0, 1]);
  expect(head('save').getAttribute('aria-expanded')).toBe('false');
  fireEvent.click(head('save'));
  expect(rows('save')).toBe(2);
});

it('reports an error entry with its text and detail; other entries have no report button', () => {
  const store = new Notifications();
  store.notify('error', 'io', 'The disk is full.\nNothing was written.');
  store.notify('error', 'Copy failed');
  store.notify('save', 'Saved');
  const reported: [string, string | undefined][] = [];
  render(<NotificationCenter store={store} onReport={(text, detail) => void reported.push([text, detail])} />);
  const buttons = screen.getAllByRole('button', { name: 'Report this error' });
  expect(buttons).toHaveLength(2);
  expect(buttons[0].title).toBe('Report this error to the Lorvane team');
  buttons.forEach((b) => fireEvent.click(b));
  expect(reported).toEqual([['Copy failed', undefined], ['io', 'The disk is full.\nNothing was written.']]);
});
