import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect, useReducer } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { StartScreen } from '../browse/StartScreen';
import type { WindowController } from '../main/windowController';
import { box, picture, recoveryWindow } from './recoveryFixture';

afterEach(cleanup);

const capture = (n: number) => ({ key: `capture:${n}`, sourcePath: null, fileName: `Shot ${n}.png`, annotations: [box('b')], crop: null, image: picture(n) });

// The start screen as the window wires it to its crash recovery; it steps aside once a picture shows.
function EmptyWindow({ controller }: { controller: WindowController }) {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => controller.subscribe(redraw), [controller]);
  const { recovery } = controller;
  if (controller.workspace.current) return <p>{String(controller.workspace.current.path)}</p>;
  return (
    <StartScreen recent={[]} sessions={recovery.sessions} resume={null} advanced={false} restoring={recovery.restoring} showKeys={false}
      onOpenPanel={vi.fn()} onNew={vi.fn()} onPaste={vi.fn()} onOpenRecent={vi.fn()} onResume={vi.fn()} onClear={vi.fn()}
      onRestore={(id) => void recovery.restore([id])} onDiscard={(id) => void recovery.discard([id])} />
  );
}

async function setUp() {
  const { calls, controller } = recoveryWindow({ sessions: { s1: [capture(1)], s2: [capture(2), capture(3)] } });
  render(<EmptyWindow controller={controller} />);
  await act(() => controller.start());
  return { calls, controller };
}

it('lists each unsaved session as a row and restores the one clicked, the other rows waiting meanwhile', async () => {
  const { calls } = await setUp();
  const rows = screen.getAllByRole('button', { name: /Unsaved changes/ });
  expect(rows.map((row) => row.textContent)).toEqual(['Shot 1.pngUnsaved changes · 1 annotation', 'Shot 2.png + 1 moreUnsaved changes · 2 annotations']);
  let answer!: (items: unknown[]) => void;
  calls.recoveryRestore.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
  fireEvent.click(rows[1]);
  await act(async () => undefined);
  expect(screen.getAllByRole('button', { name: /Unsaved changes/ }).map((row) => (row as HTMLButtonElement).disabled)).toEqual([true, true]);
  await act(async () => answer([capture(2), capture(3)]));
  expect(calls.recoveryRestore.mock.calls).toEqual([['s2']]);
  expect(await screen.findByText('/store/2.png')).toBeTruthy();
});

it('discards a session with its ×, leaving the others listed', async () => {
  const { calls, controller } = await setUp();
  fireEvent.click(screen.getAllByRole('button', { name: 'Discard unsaved changes' })[0]);
  await act(async () => undefined);
  expect(calls.recoveryDiscard.mock.calls).toEqual([['s1']]);
  expect(screen.getAllByRole('button', { name: /Unsaved changes/ }).map((row) => row.textContent)).toEqual(['Shot 2.png + 1 moreUnsaved changes · 2 annotations']);
  expect(controller.workspace.current).toBeNull();
});
