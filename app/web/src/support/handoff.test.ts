import { describe, expect, it } from 'vitest';
import type { Draft } from './draft';
import { HANDOFF_KEY, storeHandoff, takeHandoff, type HandoffStorage } from './handoff';
import { memoryStorage } from './supportFixture';

const draft: Draft = { kind: 'bug', message: 'see picture', email: 'a@b.example', attach: true, screenshot: null, report: null };
const summary = { docId: 7, path: null, width: 800, height: 600 };

describe('the bug report handed to a new window', () => {
  it.each([
    ['just stored', 0, true],
    ['a minute old', 60_000, true],
    ['older than a minute', 60_001, false],
    ['from the future', -1, false],
  ])('is taken when %s: %s', (_, age, taken) => {
    const storage = memoryStorage();
    expect(storeHandoff(storage, { summary, draft }, 1_000_000)).toBe(true);
    const handoff = takeHandoff(storage, 1_000_000 + age);
    expect(handoff).toEqual(taken ? { summary, draft } : null);
    expect(storage.items.has(HANDOFF_KEY)).toBe(false);
  });

  it.each([
    ['not JSON', '{'],
    ['no time', JSON.stringify({ summary, draft })],
    ['a time as text', JSON.stringify({ summary, draft, at: '1000000' })],
    ['no picture', JSON.stringify({ summary: null, draft, at: 1_000_000 })],
    ['an unknown kind', JSON.stringify({ summary, draft: { ...draft, kind: 'rant' }, at: 1_000_000 })],
    ['a draft without its message', JSON.stringify({ summary, draft: { ...draft, message: undefined }, at: 1_000_000 })],
  ])('is ignored and removed with %s', (_, text) => {
    const storage = memoryStorage();
    storage.items.set(HANDOFF_KEY, text);
    expect(takeHandoff(storage, 1_000_000)).toBeNull();
    expect(storage.items.has(HANDOFF_KEY)).toBe(false);
  });

  it('says so when the storage refuses it', () => {
    const full: HandoffStorage = { ...memoryStorage(), setItem: () => { throw new Error('QuotaExceededError'); } };
    expect(storeHandoff(full, { summary, draft }, 0)).toBe(false);
  });
});
