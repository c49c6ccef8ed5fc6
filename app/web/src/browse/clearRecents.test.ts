import { expect, it, vi } from 'vitest';
import { browsingWindow, listingOf } from './browseFixture';
import { clearRecents } from './clearRecents';

function setUp(sessionIds: string[], clears = true) {
  const { controller } = browsingWindow(listingOf('/f', []), null);
  const calls = { recentClear: vi.fn(async () => clears), recoveryDiscard: vi.fn(async () => undefined) };
  const forgetLastOpened = vi.fn();
  const cleared = clearRecents(controller, { clear: calls.recentClear, calls, sessionIds, forgetLastOpened });
  return { controller, calls, forgetLastOpened, cleared };
}

it('asks first when unsaved sessions are listed, and keeps everything when the user cancels', async () => {
  const { controller, calls, forgetLastOpened, cleared } = setUp(['s1', 's2']);
  expect(controller.dialogs.shown?.title).toBe('Clear recent files?');
  controller.dialogs.answer('cancel');
  await cleared;
  expect([calls.recoveryDiscard.mock.calls, calls.recentClear.mock.calls, forgetLastOpened.mock.calls]).toEqual([[], [], []]);
});

it('discards every listed session on consent, then clears the list and the picture to resume', async () => {
  const { controller, calls, forgetLastOpened, cleared } = setUp(['s1', 's2']);
  controller.dialogs.answer('clear');
  await cleared;
  expect(calls.recoveryDiscard.mock.calls).toEqual([['s1'], ['s2']]);
  expect(calls.recentClear).toHaveBeenCalledTimes(1);
  expect(forgetLastOpened).toHaveBeenCalledTimes(1);
});

it('clears at once without sessions, and keeps the picture to resume when the list could not be cleared', async () => {
  const { controller, calls, forgetLastOpened, cleared } = setUp([], false);
  expect(controller.dialogs.shown).toBeNull();
  await cleared;
  expect(calls.recentClear).toHaveBeenCalledTimes(1);
  expect(forgetLastOpened).not.toHaveBeenCalled();
});
