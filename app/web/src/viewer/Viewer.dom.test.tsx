import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createRef } from 'react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { Viewer, type ViewerHandle, type ViewerProps } from './Viewer';
import { stubViewerLayout } from './viewerLayoutStub';

// jsdom has no WebGL: the viewer runs without a drawn picture, which leaves its view and input to test.
const summary = (width: number, height: number) => ({
  docId: 1, width, height, tileSize: 512,
  levels: [{ width, height, cols: Math.ceil(width / 512), rows: Math.ceil(height / 512) }],
});
const backend = { fetchTile: vi.fn(async () => new Uint8Array(0)) };

beforeEach(() => {
  stubViewerLayout();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function show(props: Partial<ViewerProps> = {}) {
  const handle = createRef<ViewerHandle>();
  const utils = render(<Viewer ref={handle} backend={backend} doc={summary(1600, 1200)} {...props} />);
  const stage = utils.container.querySelector('.lv-viewer') as HTMLElement;
  return { handle: () => handle.current!, stage, ...utils };
}

const pointer = (type: string, x: number, y: number, init: Partial<PointerEventInit> = {}) =>
  new PointerEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, pointerId: 1, pointerType: 'mouse', button: 0, ...init });

it('says why nothing is drawn when WebGL2 is missing, and keeps zoom working', async () => {
  const onZoom = vi.fn();
  const { handle } = show({ onZoom });
  expect(screen.getByRole('alert').textContent).toBe('WebGL2 unavailable: WebGL2 is not available');
  expect(screen.getByRole('img', { name: 'Image viewer' })).toBeTruthy();
  // 1600 x 1200 in 800 x 600 fits at 0.5.
  await waitFor(() => expect(onZoom).toHaveBeenLastCalledWith(0.5, 1, true));
  act(() => handle().zoomToPercent(200));
  await waitFor(() => expect(onZoom).toHaveBeenLastCalledWith(2, 1, false));
  expect(handle().getView()).toEqual({ zoom: 4, fx: 0.5, fy: 0.5 });
});

it('shows the failure, not the invitation to open a picture, when WebGL2 is missing', () => {
  show({ doc: null });
  expect(screen.getByRole('alert').textContent).toBe('WebGL2 unavailable: WebGL2 is not available');
  expect(screen.queryByText('Open an image or folder, or drop one here.')).toBeNull();
});

it('hands a primary drag to the active tool in picture pixels', () => {
  const calls: unknown[] = [];
  const { stage } = show({
    selecting: true,
    onToolDown: (p, m) => calls.push(['down', p, m]),
    onToolMove: (p) => calls.push(['move', p]),
    onToolUp: (p) => calls.push(['up', p]),
  });
  // At fit the picture's (0, 0) sits at the screen's (0, 0) and a screen pixel is two picture pixels.
  stage.dispatchEvent(pointer('pointerdown', 100, 50, { shiftKey: true }));
  stage.dispatchEvent(pointer('pointermove', 110, 60));
  stage.dispatchEvent(pointer('pointerup', 120, 70));
  expect(calls).toEqual([
    ['down', { x: 200, y: 100 }, { scale: 0.5, shift: true, alt: false, mod: false }],
    ['move', { x: 220, y: 120 }],
    ['up', { x: 240, y: 140 }],
  ]);
});

it.each([
  ['the middle button', { selecting: true }, { button: 1 }, false],
  ['any button without a tool', {}, {}, false],
  ['Space held', { annotating: true }, {}, true],
])('pans with %s instead of using the tool', async (_, props, init, space) => {
  const onToolDown = vi.fn();
  const onViewChange = vi.fn();
  const { stage, handle } = show({ ...props, onToolDown, onViewChange });
  act(() => handle().zoomToPercent(100));
  onViewChange.mockClear();
  if (space) fireEvent.keyDown(window, { code: 'Space' });
  act(() => {
    stage.dispatchEvent(pointer('pointerdown', 400, 300, init));
    stage.dispatchEvent(pointer('pointermove', 300, 250, init));
  });
  expect(stage.style.cursor).toBe('grabbing');
  stage.dispatchEvent(pointer('pointerup', 300, 250, init));
  expect(onToolDown).not.toHaveBeenCalled();
  expect(handle().viewCenter()).toEqual({ x: 900, y: 650 });
  expect(onViewChange).toHaveBeenCalledTimes(1);
});

it('cancels the tool when the drag is lost', () => {
  const onToolCancel = vi.fn();
  const onToolUp = vi.fn();
  const { stage } = show({ annotating: true, onToolCancel, onToolUp });
  stage.dispatchEvent(pointer('pointerdown', 10, 10));
  stage.dispatchEvent(pointer('pointercancel', 10, 10));
  expect([onToolCancel.mock.calls.length, onToolUp.mock.calls.length]).toEqual([1, 0]);
});

it('zooms about the pointer at once with Control held', () => {
  const { stage, handle } = show();
  const under = handle().clientToDoc(600, 150);
  act(() => void stage.dispatchEvent(new WheelEvent('wheel', { bubbles: true, cancelable: true, ctrlKey: true, deltaY: -50, clientX: 600, clientY: 150 })));
  expect(handle().getView().zoom).toBeCloseTo(Math.exp(0.5), 9);
  const after = handle().clientToDoc(600, 150);
  expect(after.x).toBeCloseTo(under.x, 9);
  expect(after.y).toBeCloseTo(under.y, 9);
});

it('turns Control-wheel into a selection gesture that ends 160 ms after the last event', () => {
  vi.useFakeTimers();
  try {
    const events: unknown[] = [];
    const { stage, handle } = show({
      hasSelection: true,
      onGestureStart: () => events.push('start'),
      onGestureUpdate: (scale, degrees) => events.push(['update', Number(scale.toFixed(6)), degrees]),
      onGestureEnd: () => events.push('end'),
    });
    const wheel = () => stage.dispatchEvent(new WheelEvent('wheel', { bubbles: true, cancelable: true, ctrlKey: true, deltaY: -10 }));
    wheel();
    vi.advanceTimersByTime(150);
    wheel();
    vi.advanceTimersByTime(159);
    expect(events).toEqual(['start', ['update', Number(Math.exp(0.1).toFixed(6)), 0], ['update', Number(Math.exp(0.2).toFixed(6)), 0]]);
    vi.advanceTimersByTime(1);
    expect(events.at(-1)).toBe('end');
    expect(handle().getView().zoom).toBe(1);
  } finally {
    vi.useRealTimers();
  }
});

it('toggles between fit and 100 % on double click, keeping the clicked point', () => {
  const { stage, handle } = show();
  const under = handle().clientToDoc(200, 100);
  act(() => void fireEvent.doubleClick(stage, { clientX: 200, clientY: 100 }));
  expect(handle().getView().zoom).toBe(2);
  expect(handle().clientToDoc(200, 100)).toEqual(under);
  act(() => void fireEvent.doubleClick(stage, { clientX: 200, clientY: 100 }));
  expect(handle().getView()).toEqual({ zoom: 1, fx: 0.5, fy: 0.5 });
});

it('zooms a view at any other scale to 100 % on double click', () => {
  const { stage, handle } = show();
  act(() => handle().zoomToPercent(300));
  act(() => void fireEvent.doubleClick(stage, { clientX: 200, clientY: 100 }));
  expect(handle().getView().zoom).toBe(2);
});

it.each([
  ['a tool consumes it', { onToolDoubleClick: () => true }],
  ['the text layer consumes it', { onTextDoubleClick: () => true }],
  ['a drawing tool is active', { annotating: true }],
  ['the select tool is over something', { selecting: true, onToolHover: () => 'move' }],
])('does not toggle the zoom on double click when %s', (_, props) => {
  const { stage, handle } = show(props);
  fireEvent.doubleClick(stage, { clientX: 200, clientY: 100 });
  expect(handle().getView().zoom).toBe(1);
});

it('offers its own context menu with the annotation under the pointer', () => {
  const onContextMenu = vi.fn();
  const { stage } = show({ onToolContextMenu: (p) => (p.x > 100 ? 'arrow-7' : null), onContextMenu });
  const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 80, clientY: 40 });
  stage.dispatchEvent(event);
  expect(event.defaultPrevented).toBe(true);
  expect(onContextMenu).toHaveBeenCalledWith({ clientX: 80, clientY: 40, doc: { x: 160, y: 80 }, hitId: 'arrow-7' });
});

it.each([
  [{ annotating: true }, 'crosshair'],
  [{ selecting: true }, 'default'],
  [{}, 'grab'],
  [{ selecting: true, cursor: 'move' }, 'move'],
])('shows the cursor of %o as %s', (props, cursor) => {
  const { stage } = show(props);
  expect(stage.style.cursor).toBe(cursor);
});

it('asks the tool for a hover cursor', () => {
  const { stage } = show({ selecting: true, onToolHover: (p) => (p.x < 100 ? 'nwse-resize' : null) });
  act(() => void stage.dispatchEvent(pointer('pointermove', 20, 20)));
  expect(stage.style.cursor).toBe('nwse-resize');
  act(() => void stage.dispatchEvent(pointer('pointermove', 200, 20)));
  expect(stage.style.cursor).toBe('default');
});

it('maps between the page and the picture both ways', () => {
  const { handle } = show();
  expect(handle().clientToDoc(400, 300)).toEqual({ x: 800, y: 600 });
  expect(handle().docToClient({ x: 800, y: 600 })).toEqual({ x: 400, y: 300 });
});

it('leaves a press on a word of the PDF text layer to the text selection', () => {
  const onTextPress = vi.fn();
  const onToolDown = vi.fn();
  const { container } = show({
    selecting: true, onTextPress, onToolDown,
    children: () => (
      <div className="pdf-text-layer">
        <span>word</span>
      </div>
    ),
  });
  return waitFor(() => {
    const word = container.querySelector('.pdf-text-layer span')!;
    word.dispatchEvent(pointer('pointerdown', 30, 30));
    expect([onTextPress.mock.calls.length, onToolDown.mock.calls.length]).toEqual([1, 0]);
  });
});

it('lays the paper frame around a grown canvas and clips the picture to the crop', async () => {
  const { container, rerender } = show({ extent: { x: -100, y: 0, width: 1700, height: 1200 } });
  // The extent 1700 x 1200 fits at 800 / 1700: its frame fills the width.
  await waitFor(() => expect(container.querySelector('.paper-frame')).not.toBeNull());
  const frame = container.querySelector('.paper-frame') as HTMLElement;
  expect([frame.style.left, frame.style.width]).toEqual(['0px', '800px']);
  rerender(
    <Viewer backend={backend} doc={summary(1600, 1200)} extent={{ x: -100, y: 0, width: 1700, height: 1200 }}
      clip={{ x: 0, y: 0, width: 800, height: 600 }} />,
  );
  await waitFor(() => expect(container.querySelector('canvas')!.style.clipPath).toBe('inset(0px 0px 0px 0px)'));
  expect(container.querySelector('.paper-frame')).toBeNull();
  expect((container.querySelector('.crop-clip') as HTMLElement).style.clipPath).toBe('inset(0px 0px 0px 0px)');
});

it('zooms and turns with two fingers, settling the turn when they lift', async () => {
  const onViewRotate = vi.fn();
  const { stage, handle } = show({ onViewRotate });
  const touch = (type: string, id: number, x: number, y: number) =>
    act(() => void stage.dispatchEvent(pointer(type, x, y, { pointerId: id, pointerType: 'touch' })));
  const at = (radius: number, degrees: number, sign: number) => {
    const a = (degrees * Math.PI) / 180;
    return [400 + sign * radius * Math.cos(a), 300 + sign * radius * Math.sin(a)] as const;
  };
  // From 200 px apart at 30° to 400 px apart at 75°: twice the zoom, turned by 45°.
  touch('pointerdown', 1, ...at(100, 30, -1));
  touch('pointerdown', 2, ...at(100, 30, 1));
  touch('pointermove', 2, ...at(200, 75, 1));
  touch('pointermove', 1, ...at(200, 75, -1));
  expect(handle().getView().zoom).toBeCloseTo(2, 9);
  const turned = stage.querySelector('.lv-viewer-turn') as HTMLElement;
  await waitFor(() => expect(turned.style.transform).toBe('rotate(45deg)'));
  touch('pointerup', 2, ...at(200, 75, 1));
  expect(onViewRotate).toHaveBeenCalledWith(45);
});
