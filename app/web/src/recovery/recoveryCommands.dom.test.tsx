import { act, cleanup, render } from '@testing-library/react';
import { useEffect, useReducer } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { useAnnotator } from '../annotate/editor/useAnnotator';
import type { Backend } from '../backend/client';
import type { CommandHost } from '../commands/useCommandLayer';
import { mockWindowActions } from '../main/windowActionsFixture';
import { windowCommandHost } from '../main/windowCommands';
import { box, picture, recoveryWindow } from './recoveryFixture';

afterEach(cleanup);

const capture = (n: number) => ({ key: `capture:${n}`, sourcePath: null, fileName: `Shot ${n}.png`, annotations: [box('b')], crop: null, image: picture(n) });

// The window's commands as the palette sees them, over a window offered two sessions.
async function setUp() {
  const { calls, controller } = recoveryWindow({ sessions: { s1: [capture(1)], s2: [capture(2)] } });
  const backend = new Proxy({}, { get: (_, name) => (String(name).startsWith('on') ? async () => () => undefined : async () => true) }) as Backend;
  const actions = mockWindowActions(backend, controller);
  const seen: { host: CommandHost | null } = { host: null };
  function Window() {
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    useEffect(() => controller.subscribe(redraw), []);
    const { annotator } = useAnnotator(controller, backend);
    seen.host = windowCommandHost(controller, backend, annotator, actions);
    return null;
  }
  render(<Window />);
  await act(() => controller.start());
  const run = (id: string) => act(async () => seen.host!.perform(id));
  return { calls, controller, run, state: () => seen.host!.state };
}

it('restores one session or all of them, and counts the restored work as unsaved', async () => {
  const { calls, run, state } = await setUp();
  expect(state()).toMatchObject({ sessions: [{ id: 's1' }, { id: 's2' }], restoring: false, dirty: false });
  await run('recover.s1');
  expect(calls.recoveryRestore.mock.calls).toEqual([['s1']]);
  expect(state()).toMatchObject({ sessions: [{ id: 's2' }], dirty: true });
});

it('restores every listed session with one command', async () => {
  const { calls, run, state } = await setUp();
  await run('recover.all');
  expect(calls.recoveryRestore.mock.calls).toEqual([['s1'], ['s2']]);
  expect(state().sessions).toEqual([]);
});

it('discards every listed session, and so does clearing the recent files once the user agrees', async () => {
  const first = await setUp();
  await first.run('recover.discard');
  expect(first.calls.recoveryDiscard.mock.calls).toEqual([['s1'], ['s2']]);
  expect(first.state().sessions).toEqual([]);
  cleanup();

  const second = await setUp();
  await second.run('file.clearRecents');
  await act(async () => second.controller.dialogs.answer('clear'));
  await vi.waitFor(() => expect(second.state().sessions).toEqual([]));
  expect(second.calls.recoveryDiscard.mock.calls).toEqual([['s1'], ['s2']]);
});
