import { beforeEach, expect, it } from 'vitest';
import { ENTRIES_KEPT, Notifications, POLICY_KEY, TOASTS_KEPT, toastLifetime } from './notifications';
import { storedSettings } from '../storageFixture';

let stored = new Map<string, string>();
beforeEach(() => {
  stored = storedSettings();
});

it('shows, mutes or drops by category, and counts muted entries as unread', () => {
  const store = new Notifications(() => 5);
  store.setPolicy('clipboard', 'mute');
  store.setPolicy('save', 'hide');
  store.notify('clipboard', 'Annotation copied');
  store.notify('save', 'Saved');
  store.notify('edit', 'Edit cancelled');
  expect(store.entries.map((e) => [e.id, e.category, e.text, e.time])).toEqual([[1, 'clipboard', 'Annotation copied', 5], [3, 'edit', 'Edit cancelled', 5]]);
  expect(store.toasts.map((t) => t.text)).toEqual(['Edit cancelled']);
  expect(store.unread).toBe(1);
  store.markRead();
  expect(store.unread).toBe(0);
});

it('treats an unknown category as an error', () => {
  const store = new Notifications();
  store.notify('no-such', 'Something');
  expect(store.entries[0]).toMatchObject({ category: 'error', kind: 'error' });
});

it('cleans the stored policies when the page loads: unknown, disallowed and default values go', () => {
  stored.set(POLICY_KEY, JSON.stringify({ error: 'hide', save: 'show', pdf: 'mute', nope: 'mute', text: 7 }));
  const store = new Notifications();
  expect(JSON.parse(stored.get(POLICY_KEY)!)).toEqual({ pdf: 'mute' });
  expect(store.policy('error')).toBe('show');
  store.setPolicy('error', 'hide');
  expect(store.policy('error')).toBe('mute');
  store.setPolicy('pdf', 'show');
  expect(JSON.parse(stored.get(POLICY_KEY)!)).toEqual({ error: 'mute' });
  store.resetPolicies();
  expect(stored.get(POLICY_KEY)).toBe('{}');
});

it('reads unreadable stored policies as none', () => {
  stored.set(POLICY_KEY, '{not json');
  expect(new Notifications().policy('save')).toBe('show');
  expect(stored.get(POLICY_KEY)).toBe('{}');
});

it('keeps the newest 200 entries and the newest 5 toasts', () => {
  const store = new Notifications();
  for (let n = 1; n <= ENTRIES_KEPT + 3; n++) store.notify('app', `m${n}`);
  expect(store.entries).toHaveLength(ENTRIES_KEPT);
  expect(store.entries[0].text).toBe('m4');
  expect(store.toasts.map((t) => t.text)).toEqual(['m199', 'm200', 'm201', 'm202', 'm203']);
  expect(TOASTS_KEPT).toBe(5);
});

it.each([
  ['an error', { kind: 'error' as const }, 9000],
  ['a toast with an action', { kind: 'info' as const, action: { label: 'Undo', run: () => undefined } }, 8000],
  ['any other toast', { kind: 'info' as const }, 4500],
])('keeps %s for its time', (_, toast, ms) => {
  expect(toastLifetime({ id: 1, category: 'app', text: 'x', ...toast })).toBe(ms);
});
