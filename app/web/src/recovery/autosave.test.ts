import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { Autosave, QUIET_MS } from './autosave';
import type { RecoveryItem } from './recoveryItems';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const item = { key: '/p/a.png' } as RecoveryItem;

function setUp(begin: () => Promise<string> = async () => 's1') {
  const calls = { recoveryBegin: vi.fn(begin), recoverySave: vi.fn(async () => undefined), recoveryDiscard: vi.fn(async () => undefined) };
  let items: RecoveryItem[] = [item];
  const autosave = new Autosave(calls, () => items);
  return { calls, autosave, setItems: (next: RecoveryItem[]) => (items = next) };
}

it('begins one session for a burst of changes and saves once, a quiet moment after the last', async () => {
  const { calls, autosave } = setUp();
  autosave.changed(1);
  autosave.changed(1);
  await vi.advanceTimersByTimeAsync(QUIET_MS - 1);
  autosave.changed(2);
  await vi.advanceTimersByTimeAsync(QUIET_MS - 1);
  expect(calls.recoverySave).not.toHaveBeenCalled();
  await vi.advanceTimersByTimeAsync(1);
  expect(calls.recoveryBegin).toHaveBeenCalledTimes(1);
  expect(calls.recoverySave.mock.calls).toEqual([['s1', [item]]]);
});

it('ends the session when nothing is left to keep, and begins a new one at the next change', async () => {
  const { calls, autosave, setItems } = setUp();
  autosave.changed(1);
  await vi.advanceTimersByTimeAsync(QUIET_MS);
  setItems([]);
  autosave.changed(0);
  await vi.advanceTimersByTimeAsync(QUIET_MS);
  expect(calls.recoverySave.mock.calls.at(-1)).toEqual(['s1', []]);
  // Clean and without a session: nothing to do.
  autosave.changed(0);
  await vi.advanceTimersByTimeAsync(QUIET_MS);
  expect(calls.recoverySave).toHaveBeenCalledTimes(2);
  calls.recoveryBegin.mockResolvedValueOnce('s2');
  setItems([item]);
  autosave.changed(1);
  await vi.advanceTimersByTimeAsync(QUIET_MS);
  expect(calls.recoverySave.mock.calls.at(-1)).toEqual(['s2', [item]]);
});

it('tries to begin again at the next change after a failed begin, and saves nothing meanwhile', async () => {
  const { calls, autosave } = setUp(async () => {
    throw { code: 'unavailable', message: 'session storage is unavailable' };
  });
  autosave.changed(1);
  await vi.advanceTimersByTimeAsync(QUIET_MS);
  expect(calls.recoverySave).not.toHaveBeenCalled();
  calls.recoveryBegin.mockResolvedValueOnce('s3');
  autosave.changed(1);
  await vi.advanceTimersByTimeAsync(QUIET_MS);
  expect(calls.recoveryBegin).toHaveBeenCalledTimes(2);
  expect(calls.recoverySave.mock.calls).toEqual([['s3', [item]]]);
});

it('saves at once when the window loses the focus, but only with a session begun or beginning', async () => {
  const { calls, autosave } = setUp();
  autosave.blurred();
  await vi.advanceTimersByTimeAsync(0);
  expect(calls.recoveryBegin).not.toHaveBeenCalled();
  autosave.changed(1);
  autosave.blurred();
  await vi.advanceTimersByTimeAsync(0);
  expect(calls.recoverySave.mock.calls).toEqual([['s1', [item]]]);
  // The blur's save took the timer's place.
  await vi.advanceTimersByTimeAsync(QUIET_MS);
  expect(calls.recoverySave).toHaveBeenCalledTimes(1);
});

it('discards a session still being begun once it has its id, and saves nothing after', async () => {
  let answer!: (id: string) => void;
  const { calls, autosave } = setUp(() => new Promise((resolve) => (answer = resolve)));
  autosave.changed(1);
  const discarded = autosave.discard();
  await vi.advanceTimersByTimeAsync(0);
  answer('s4');
  await discarded;
  await vi.advanceTimersByTimeAsync(QUIET_MS);
  expect(calls.recoveryDiscard.mock.calls).toEqual([['s4']]);
  expect(calls.recoverySave).not.toHaveBeenCalled();
});
