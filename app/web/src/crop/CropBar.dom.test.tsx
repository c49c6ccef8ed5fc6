import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useReducer, useEffect } from 'react';
import { afterEach, expect, it } from 'vitest';
import { Annotator } from '../annotate/editor/annotator';
import { EMPTY_STATE, historyOf } from '../annotate/editor/history';
import { DEFAULT_STYLE } from '../annotate/editor/style';
import type { EditOperation } from '../annotate/geometry/editMap';
import { estimateMeasure } from '../annotate/geometry/types';
import { CropBar } from './CropBar';
import { useCropTool } from './useCropTool';

afterEach(cleanup);

// The bar over the window's editor with a 1000 × 500 picture and the crop tool in hand; the edits it
// sends are only recorded.
function mount(advanced = false) {
  const annotator = new Annotator({ now: () => 0, measure: estimateMeasure, fork: () => undefined, storeStyle: () => undefined }, DEFAULT_STYLE);
  annotator.restore(historyOf(EMPTY_STATE), { docId: 1, width: 1000, height: 500 });
  annotator.setTool('crop');
  const sent: EditOperation[] = [];
  let tool!: ReturnType<typeof useCropTool>;
  function Window() {
    const [, redraw] = useReducer((n: number) => n + 1, 0);
    useEffect(() => annotator.subscribe(redraw), []);
    tool = useCropTool(annotator, { runEdit: async (op) => (sent.push(op), false), tell: () => undefined }, advanced);
    return <div role="toolbar"><CropBar tool={tool} advanced={advanced} hasCrop={annotator.crop !== null} /></div>;
  }
  render(<Window />);
  return { annotator, sent, get tool() { return tool; } };
}

const reading = () => document.querySelector('.lv-dial output')!.textContent;
const dial = () => screen.getByRole('slider', { name: 'Straighten' });

it('steps the dial by keys, the wheel and a drag, and brings it home with 0 and a double click', () => {
  const w = mount();
  fireEvent.keyDown(dial(), { key: 'ArrowRight', shiftKey: true });
  fireEvent.keyDown(dial(), { key: 'ArrowUp' });
  expect(reading()).toBe('+1.1°');
  fireEvent.keyDown(dial(), { key: '0' });
  expect(reading()).toBe('0°');
  act(() => void dial().dispatchEvent(new WheelEvent('wheel', { deltaX: 3, deltaY: -28, bubbles: true, cancelable: true })));
  expect(reading()).toBe('-2°');
  fireEvent.doubleClick(dial());
  fireEvent.pointerDown(dial(), { clientX: 100 });
  fireEvent.pointerMove(dial(), { clientX: 79 });
  fireEvent.pointerUp(dial(), { clientX: 79 });
  expect(reading()).toBe('+3°');
  expect(w.tool.corrections.tilt).toBe(3);
  expect(screen.getByRole('button', { name: /Straighten/ }).dataset.set).toBeDefined();
});

it('turns the perspective dial once its correction is chosen, and Reset clears every correction', () => {
  const w = mount();
  fireEvent.click(screen.getByRole('button', { name: 'Vertical perspective' }));
  fireEvent.keyDown(screen.getByRole('slider', { name: 'Vertical perspective' }), { key: 'ArrowLeft', shiftKey: true });
  expect(w.tool.corrections).toEqual({ tilt: 0, vertical: -1, horizontal: 0 });
  fireEvent.click(screen.getByRole('button', { name: 'Reset' }));
  expect(w.tool.corrections.vertical).toBe(0);
  expect(screen.getByRole('button', { name: 'Reset' })).toHaveProperty('disabled', true);
});

it('sizes the draft from its fields and applies on Enter in them', () => {
  const w = mount();
  const width = screen.getByRole('spinbutton', { name: 'Crop width' });
  fireEvent.change(width, { target: { value: '' } });
  expect(w.tool.draft).toEqual({ x: 0, y: 0, width: 1000, height: 500 });
  fireEvent.change(width, { target: { value: '300' } });
  fireEvent.change(screen.getByRole('spinbutton', { name: 'Crop height' }), { target: { value: '200' } });
  fireEvent.keyDown(width, { key: 'Enter' });
  expect(w.annotator.crop).toEqual({ x: 0, y: 0, width: 300, height: 200 });
  expect(w.annotator.tool).toBe('select');
});

it('offers the ratios in advanced mode only, with Portrait off for free and square', () => {
  mount(false);
  expect(screen.queryByRole('radiogroup', { name: 'Aspect ratio' })).toBeNull();
  cleanup();
  const w = mount(true);
  expect(screen.getByRole('switch', { name: 'Portrait' })).toHaveProperty('disabled', true);
  fireEvent.click(screen.getByRole('radio', { name: '16:9' }));
  fireEvent.click(screen.getByRole('switch', { name: 'Portrait' }));
  expect(w.tool.ratio).toEqual({ id: '16:9', portrait: true });
  expect(w.tool.draft).toMatchObject({ height: 500, width: 281.25 });
});

it('runs the quarter turn and the flips as edits', () => {
  const w = mount();
  for (const name of ['Rotate image left', 'Flip horizontal', 'Flip vertical']) fireEvent.click(screen.getByRole('button', { name }));
  expect(w.sent).toEqual([{ op: 'rotate', quarterTurns: 3 }, { op: 'flip', axis: 'horizontal' }, { op: 'flip', axis: 'vertical' }]);
});

it('applies on Enter outside fields and buttons; Escape ends a drag first, then leaves the tool', () => {
  const w = mount();
  act(() => {
    w.tool.down({ x: 100, y: 100 }, { scale: 1, shift: false });
    w.tool.move({ x: 400, y: 300 }, { scale: 1, shift: false });
  });
  fireEvent.keyDown(window, { key: 'Escape' });
  expect([w.tool.draft, w.annotator.tool]).toEqual([{ x: 0, y: 0, width: 1000, height: 500 }, 'crop']);
  fireEvent.keyDown(screen.getByRole('button', { name: '✓ Apply' }), { key: 'Enter' });
  expect(w.annotator.tool).toBe('crop');
  act(() => w.tool.setSize(400, 300));
  fireEvent.keyDown(document.body, { key: 'Enter' });
  expect([w.annotator.crop, w.annotator.tool]).toEqual([{ x: 0, y: 0, width: 400, height: 300 }, 'select']);
  act(() => w.annotator.setTool('crop'));
  fireEvent.keyDown(dial(), { key: 'Escape' });
  expect([w.tool.draft, w.annotator.tool]).toEqual([null, 'select']);
});
