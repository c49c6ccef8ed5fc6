import { renderHook, waitFor } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import { WindowController } from '../main/windowController';
import { testMock } from '../mock/testing';
import { useSelfTest } from './useSelfTest';

// The window as it starts under the browser stand-in: its controller, the self-test beside it, no viewer.
async function startWindow(search: string) {
  const { backend } = testMock(search);
  const sent = vi.spyOn(backend, 'selftestReport');
  const controller = new WindowController(backend);
  renderHook(() => useSelfTest(controller, backend, { current: null }));
  await controller.start();
  await waitFor(() => expect(sent).toHaveBeenCalled(), { timeout: 5000 });
  return { sent, controller };
}

it.each([
  ['no launch path', '?selftest=1', { ok: false, error: 'no initial path', errors: ['no initial path'] }],
  ['a launch path that does not open', '?selftest=1&open=%2Fgone.png',
    { ok: false, error: 'not_found: /gone.png does not exist', errors: ['not_found: /gone.png does not exist'] }],
])('reports the failure of a start with %s', async (_, search, report) => {
  const { sent } = await startWindow(search);
  expect(sent.mock.calls).toEqual([[report]]);
});

it('runs over the launch picture and, with no renderer to draw it, reports the run failed', async () => {
  const launched = '/Samples/Photo 001.jpg';
  const { sent, controller } = await startWindow(`?selftest=1&open=${encodeURIComponent(launched)}`);
  expect(controller.workspace.current?.path).toBe(launched);
  expect(sent).toHaveBeenCalledTimes(1);
  expect(sent.mock.calls[0][0]).toMatchObject({
    ok: false, webgl2: false, render: null, fullscreen: null, errors: ['render: WebGL2 is not available'],
    image: { width: 4032, height: 3024 },
    transport: { tiles: 17, failures: 0 },
    edit: { width: 3024, height: 4032, derived: true },
  });
});
