import { expect, it } from 'vitest';
import { OWN_WRITE_MS, WriteTimes } from './writeTimes';

it('counts a write as the window\'s own for 3000 ms, whatever the spelling of the path', () => {
  let now = 10_000;
  const times = new WriteTimes(() => now);
  times.record('/home/me/shot.png');
  now += OWN_WRITE_MS - 1;
  expect([times.writtenRecently('/home/me/shot.png'), times.writtenRecently('\\home\\me\\shot.png'), times.writtenRecently('/home/me/Shot.png')])
    .toEqual([true, true, false]);
  now += 1;
  expect(times.writtenRecently('/home/me/shot.png')).toBe(false);
  expect(OWN_WRITE_MS).toBe(3000);
});
