import { describe, expect, it } from 'vitest';
import { CHECK_INTERVAL_MS, checkDue, isUpdateInfo, progressPercent } from './updates';

const NOW = 1_800_000_000_000;

describe('the daily update check', () => {
  it.each([
    ['never checked', null, true],
    ['not a number', 'soon', true],
    ['checked an hour ago', String(NOW - 3_600_000), false],
    ['checked a day ago', String(NOW - CHECK_INTERVAL_MS), true],
    ['checked in the future', String(NOW + 60_000), true],
  ])('is due when %s: %s', (_, stored, due) => expect(checkDue(stored, NOW)).toBe(due));
});

describe('the download\'s progress', () => {
  it.each([
    [{ downloaded: 512, total: 1024 }, 50],
    [{ downloaded: 1, total: 3 }, 33],
    [{ downloaded: 2000, total: 1024 }, 100],
    [{ downloaded: -5, total: 1024 }, 0],
    [{ downloaded: 512, total: 0 }, null],
    [{ downloaded: 512 }, null],
    [{ downloaded: 512, total: null }, null],
    [null, null],
  ])('of %j is %s percent', (progress, percent) => expect(progressPercent(progress)).toBe(percent));

  it('reads the core\'s update information, notes optional', () => {
    expect(isUpdateInfo({ version: '0.2.0', currentVersion: '0.1.3', notes: null })).toBe(true);
    expect(isUpdateInfo({ version: '0.2.0', currentVersion: '0.1.3' })).toBe(true);
    expect(isUpdateInfo({ version: 2, currentVersion: '0.1.3' })).toBe(false);
    expect(isUpdateInfo(null)).toBe(false);
  });
});
