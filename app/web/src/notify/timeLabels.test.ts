import { expect, it } from 'vitest';
import { labelledTimes, timeLabel } from './timeLabels';

const MIN = 60_000;

it('labels the first entry and each one more than ten minutes from the entry above it', () => {
  const now = Date.UTC(2026, 5, 10, 12);
  expect(labelledTimes([now, now - 11 * MIN])).toEqual([true, true]);
  expect(labelledTimes([now, now - 9 * MIN])).toEqual([true, false]);
  expect(labelledTimes([now, now - 10 * MIN, now - 21 * MIN, now - 22 * MIN])).toEqual([true, false, true, false]);
});

it.each([
  ['under a minute', new Date(2026, 5, 10, 12, 0, 0), new Date(2026, 5, 10, 11, 59, 1), 'Now'],
  ['minutes ago', new Date(2026, 5, 10, 12, 0, 0), new Date(2026, 5, 10, 11, 55, 0), '5 min. ago'],
  ['earlier today', new Date(2026, 5, 10, 12, 0, 0), new Date(2026, 5, 10, 9, 5, 0), '9:05 AM'],
  ['yesterday', new Date(2026, 5, 10, 12, 0, 0), new Date(2026, 5, 9, 23, 30, 0), 'Yesterday 11:30 PM'],
  ['this year', new Date(2026, 5, 10, 12, 0, 0), new Date(2026, 2, 3, 14, 7, 0), 'Mar 3, 2:07 PM'],
  ['an earlier year', new Date(2026, 0, 2, 12, 0, 0), new Date(2025, 11, 20, 8, 0, 0), 'Dec 20, 2025, 8:00 AM'],
])('reads %s', (_, now, time, label) => {
  expect(timeLabel(time.getTime(), now.getTime(), 'en-US').replace(/\u202f/g, ' ')).toBe(label);
});
