import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { useEffect, useReducer } from 'react';
import { afterEach, expect, it } from 'vitest';
import { EditOverlay } from './EditOverlay';
import { editWindow } from './editToolsFixture';

afterEach(cleanup);

// At scale 2 about the picture's centre: a picture point (x, y) lies at screen (2x - 200, 2y - 150).
const view = { scale: 2, cx: 200, cy: 150 };
const viewport = { width: 400, height: 300 };
const screen = (x: number, y: number) => ({ clientX: 2 * x - 200, clientY: 2 * y - 150 });

function shown(kind: string) {
  const w = editWindow();
  function Overlay() {
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    useEffect(() => w.tools.subscribe(redraw), []);
    return <EditOverlay tools={w.tools} view={view} viewport={viewport} />;
  }
  act(() => w.tools.run(kind));
  const { container } = render(<Overlay />);
  const surface = container.querySelector('.lv-edit-overlay')!;
  const drag = (from: [number, number], to: [number, number]) => {
    fireEvent.pointerDown(surface, { button: 0, pointerId: 1, ...screen(...from) });
    fireEvent.pointerMove(surface, { pointerId: 1, ...screen((from[0] + to[0]) / 2, (from[1] + to[1]) / 2) });
    fireEvent.pointerMove(surface, { pointerId: 1, ...screen(...to) });
    fireEvent.pointerUp(surface, { pointerId: 1, ...screen(...to) });
  };
  return { ...w, surface, drag };
}

it('draws red-eye circles by dragging, adds one of the default size by a click, and selects one by a click on it', () => {
  const w = shown('redEye');
  w.drag([100, 100], [110, 100]);
  expect(w.tools.mode).toEqual({ kind: 'redEye', eyes: [{ x: 100, y: 100, radius: 10 }], selected: 0 });
  // A press that moves 1 picture pixel (2 screen pixels) is a click: a new circle of 1.5 % of 300, at least 6.
  w.drag([200, 200], [201, 200]);
  expect(w.tools.mode).toMatchObject({ eyes: [{ x: 100, y: 100, radius: 10 }, { x: 200, y: 200, radius: 6 }], selected: 1 });
  // 2 screen pixels of reach beyond the first circle's edge.
  w.drag([111, 100], [111, 100]);
  expect(w.tools.mode).toMatchObject({ selected: 0 });
  expect(w.surface.querySelectorAll('circle.lv-edit-eye')).toHaveLength(2);
  expect(w.surface.querySelectorAll('circle.lv-edit-eye-selected')).toHaveLength(1);
});

it('moves a straighten corner within reach of its handle, kept inside the picture, and marks a crossed quad', () => {
  const w = shown('straighten');
  // The top left corner starts 5 % in: (20, 15). 6 picture pixels is 12 screen pixels, within the 13 of a handle.
  w.drag([26, 15], [-50, -40]);
  expect(w.tools.mode).toMatchObject({ quad: [{ x: 0, y: 0 }, { x: 380, y: 15 }, { x: 380, y: 285 }, { x: 20, y: 285 }], moved: true });
  w.drag([200, 150], [250, 150]);
  expect(w.tools.mode).toMatchObject({ quad: [{ x: 0, y: 0 }, { x: 380, y: 15 }, { x: 380, y: 285 }, { x: 20, y: 285 }] });
  w.drag([380, 285], [10, 10]);
  expect(w.surface.querySelector('.lv-edit-bad')).not.toBeNull();
  expect(w.tools.applied()).toEqual({ reason: 'The corners must form a convex shape' });
});
