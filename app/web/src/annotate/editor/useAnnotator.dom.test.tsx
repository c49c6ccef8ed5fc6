import { act, cleanup, render } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import type { Backend } from '../../backend/client';
import { WindowController, type WindowCalls } from '../../main/windowController';
import type { Annotation } from '../geometry/types';
import type { Annotator } from './annotator';
import { useAnnotator } from './useAnnotator';

afterEach(cleanup);

const black = { r: 0, g: 0, b: 0, a: 255 };
const rect = (id: string): Annotation => ({ id, kind: 'rect', bounds: { x: 1, y: 1, width: 5, height: 5 }, stroke: { color: black, width: 1 } });

function mount(forkDocument: Backend['forkDocument']) {
  const controller = new WindowController(new Proxy({}, { get: () => async () => undefined }) as WindowCalls);
  const backend = { forkDocument: vi.fn(forkDocument), newWindow: vi.fn(async () => undefined) };
  let annotator!: Annotator;
  function Window() {
    annotator = useAnnotator(controller, backend as unknown as Backend).annotator;
    return null;
  }
  render(<Window />);
  act(() => controller.workspace.show({ docId: 5, path: '/home/me/shot.v2.png', fileName: 'shot.v2.png', width: 10, height: 10 }));
  act(() => ['a', 'b'].forEach((id) => annotator.add(rect(id))));
  act(() => annotator.goToStep(1));
  act(() => annotator.add(rect('c')));
  return { controller, backend, annotator };
}

it('asks before a change drops later steps, and forks the changed version into a new window', async () => {
  const { controller, backend, annotator } = mount(async () => '/tmp/Lorvane-forks/1-1/shot.v2 (fork).lorvane');
  const asked = controller.dialogs.shown!;
  expect([asked.title, asked.message]).toEqual(['Change a past version?',
    'You went back 1 steps. Changing this version drops those later steps, unless you fork it: the change then opens in a new window and this history stays as it is.']);
  expect(asked.buttons.map((b) => [b.id, b.label, b.kind ?? null])).toEqual([['cancel', 'Cancel', null], ['fork', 'Fork', null], ['continue', 'Continue', 'danger']]);
  await act(async () => controller.dialogs.answer('fork'));
  await vi.waitFor(() => expect(backend.newWindow).toHaveBeenCalledWith(['/tmp/Lorvane-forks/1-1/shot.v2 (fork).lorvane']));
  expect(backend.forkDocument).toHaveBeenCalledWith(5, '/home/me/shot.v2.png', [rect('a'), rect('c')], null, 'shot.v2 (fork)');
  expect(annotator.annotations.map((a) => a.id)).toEqual(['a']);
});

it('reports a fork the core refuses', async () => {
  const { controller } = mount(async () => Promise.reject({ code: 'io', message: 'no space left' }));
  await act(async () => controller.dialogs.answer('fork'));
  await vi.waitFor(() => expect(controller.error).toEqual({ code: 'io', message: 'no space left' }));
});
