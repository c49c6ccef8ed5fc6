import { act, cleanup, fireEvent, render, waitFor } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import type { Backend } from '../backend/client';
import { DEFAULT_STYLE } from '../annotate/editor/style';
import LiveDraw, { CLEAR_FADE_MS } from './LiveDraw';
import { fakeStudio } from './studioFixture';

afterEach(cleanup);

async function overlay(blur = true) {
  const studio = fakeStudio();
  const backend = {
    ...studio.link,
    studioBlur: vi.fn(async () => blur),
    recordStatus: vi.fn(async () => ({ phase: 'recording', recordedMs: 0, canPause: true })),
    onRecordState: vi.fn(async () => () => undefined),
  };
  const { container } = render(<LiveDraw backend={backend as unknown as Backend} />);
  const surface = container.querySelector('[data-view="LiveDraw"]')!;
  await waitFor(() => expect(studio.listening('studio-cmd')).toBe(true));
  const drawn = () => container.querySelectorAll('.lv-annotation-layer > g:first-child > *').length;
  const drag = (from: [number, number], to: [number, number]) => {
    fireEvent.pointerDown(surface, { button: 0, buttons: 1, pointerId: 1, clientX: from[0], clientY: from[1] });
    fireEvent.pointerMove(surface, { buttons: 1, pointerId: 1, clientX: (from[0] + to[0]) / 2, clientY: (from[1] + to[1]) / 2 });
    fireEvent.pointerMove(surface, { buttons: 1, pointerId: 1, clientX: to[0], clientY: to[1] });
    fireEvent.pointerUp(surface, { button: 0, pointerId: 1, clientX: to[0], clientY: to[1] });
  };
  const tool = (toolId: string, style = DEFAULT_STYLE) => act(() => studio.deliver('studio-style', { tool: toolId, style, emoji: '1f44d' }));
  const draw = (on: boolean) => act(() => studio.deliver('studio-draw', { on }));
  return { studio, backend, container, surface, drawn, drag, tool, draw };
}

it('draws only while drawing is on, and tells the bar its hello until it hears the style', async () => {
  const o = await overlay();
  expect(o.studio.to('rec-bar', 'studio-hello')[0].payload).toEqual({ label: 'rec-draw' });
  o.tool('arrow');
  o.drag([100, 100], [300, 200]);
  expect(o.drawn()).toBe(0);
  o.draw(true);
  o.drag([100, 100], [300, 200]);
  expect(o.drawn()).toBe(1);
});

it('fades a clear for 250 ms before the drawing goes, and undo brings it back', async () => {
  const o = await overlay();
  o.tool('pen');
  o.draw(true);
  o.drag([10, 10], [200, 150]);
  act(() => o.studio.deliver('studio-cmd', { cmd: 'clear' }));
  const fading = o.container.querySelector<HTMLElement>('.lv-rec-live-drawing')!;
  expect(fading.style.opacity).toBe('0');
  expect(fading.style.transition).toBe(`opacity ${CLEAR_FADE_MS}ms linear`);
  expect(o.drawn()).toBe(1);
  await waitFor(() => expect(o.drawn()).toBe(0));
  expect(fading.style.opacity).toBe('1');
  act(() => o.studio.deliver('studio-cmd', { cmd: 'undo' }));
  expect(o.drawn()).toBe(1);
});

it('gives the screen back on Escape and forwards the live tool keys to the bar', async () => {
  const o = await overlay();
  o.draw(true);
  fireEvent.keyDown(window, { key: 'a' });
  fireEvent.keyDown(window, { key: 'a', repeat: true });
  fireEvent.keyDown(window, { key: ' ' });
  expect(o.studio.to('rec-bar', 'studio-key').map((s) => s.payload)).toEqual([
    { key: 'a', mod: false, shift: false, alt: false, fromOverlay: true },
  ]);
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(o.studio.to('rec-bar', 'studio-draw-off')).toHaveLength(1);
  o.drag([100, 100], [300, 200]);
  expect(o.drawn()).toBe(0);
});

it('hands redactions to the core\'s blur and the selection\'s chrome to the other overlay', async () => {
  const o = await overlay(true);
  o.tool('redact');
  o.draw(true);
  o.drag([50, 60], [150, 100]);
  await waitFor(() => expect(o.backend.studioBlur).toHaveBeenLastCalledWith([{ x: 50, y: 60, w: 100, h: 40 }]));
  // With the blur live the redaction is not drawn solid over it.
  expect(o.drawn()).toBe(0);
  o.tool('select');
  o.drag([5, 5], [400, 300]);
  await waitFor(() => expect(o.studio.to('rec-ui', 'studio-chrome').at(-1)!.payload).toMatchObject({ sel: [{ kind: 'redaction' }] }));
});
