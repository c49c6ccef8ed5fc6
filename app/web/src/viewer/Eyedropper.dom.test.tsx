import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { customColours } from '../colours/customColours';
import { Eyedropper } from './Eyedropper';
import { cancelColourRequest, requestColour } from './eyedropperStore';
import type { ViewerHandle } from './Viewer';

// The picture covers client x below 300; what the viewer shows there is a colour made of the place.
const viewer = {
  current: {
    samplePixel: (x: number, y: number) => (x < 300 ? { r: x, g: y, b: 0xab, a: 255 } : null),
  } as unknown as ViewerHandle,
};
const doc = (docId: number) => ({ docId, width: 300, height: 200, tileSize: 512, levels: [] });

beforeEach(() => {
  window.localStorage.clear();
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(
    { x: 0, y: 0, left: 0, top: 0, width: 400, height: 300, right: 400, bottom: 300, toJSON: () => ({}) });
});
afterEach(() => {
  cleanup();
  cancelColourRequest();
  vi.restoreAllMocks();
});

const pointer = (type: string, x: number, init: Partial<PointerEventInit> = {}) =>
  new PointerEvent(type, { bubbles: true, clientX: x, clientY: 20, button: 0, ...init });

function start() {
  const picked: string[] = [];
  const utils = render(<Eyedropper viewer={viewer} doc={doc(1)} />);
  act(() => requestColour((colour) => picked.push(colour)));
  return { picked, ...utils, overlay: () => screen.queryByRole('dialog', { name: 'Pick a colour from the image' }) };
}

async function moveTo(overlay: HTMLElement, x: number) {
  await act(async () => {
    overlay.dispatchEvent(pointer('pointermove', x));
    await new Promise((done) => requestAnimationFrame(() => done(null)));
  });
}

it('shows nothing until a colour is asked for', () => {
  render(<Eyedropper viewer={viewer} doc={doc(1)} />);
  expect(screen.queryByRole('dialog')).toBeNull();
});

it('follows the pointer with the colour it is over, and picks it on release', async () => {
  const { picked, overlay } = start();
  expect(screen.getByText('Click the image to pick a colour. Esc cancels.')).toBeTruthy();
  await moveTo(overlay()!, 10);
  expect(screen.getByText('#0A14AB')).toBeTruthy();
  const loupe = document.querySelector('.lv-eyedropper-loupe') as HTMLElement;
  expect([loupe.style.left, loupe.style.top]).toEqual(['30px', '40px']);
  await moveTo(overlay()!, 350);
  expect(screen.getByText('Outside the image')).toBeTruthy();
  act(() => void overlay()!.dispatchEvent(pointer('pointerup', 350)));
  expect(picked).toEqual([]);
  act(() => void overlay()!.dispatchEvent(pointer('pointerup', 16)));
  expect(picked).toEqual(['#1014ab']);
  expect(customColours()).toEqual(['#1014ab']);
  expect(overlay()).toBeNull();
});

it('hides the loupe when the pointer leaves', async () => {
  const { overlay } = start();
  await moveTo(overlay()!, 10);
  fireEvent.pointerLeave(overlay()!);
  expect(document.querySelector('.lv-eyedropper-loupe')).toBeNull();
});

it.each([
  ['Esc, before any other handler', () => void fireEvent.keyDown(window, { key: 'Escape' })],
  ['the secondary button', (o: HTMLElement) => void o.dispatchEvent(pointer('pointerdown', 10, { button: 2 }))],
  ['Control-click', (o: HTMLElement) => void o.dispatchEvent(pointer('pointerdown', 10, { ctrlKey: true }))],
])('cancels with %s', (_, cancel) => {
  const { picked, overlay } = start();
  const otherKeyHandler = vi.fn();
  window.addEventListener('keydown', otherKeyHandler);
  act(() => cancel(overlay()!));
  window.removeEventListener('keydown', otherKeyHandler);
  expect(overlay()).toBeNull();
  expect(picked).toEqual([]);
  expect(otherKeyHandler).not.toHaveBeenCalled();
});

it('cancels when the picture changes', () => {
  const { picked, overlay, rerender } = start();
  rerender(<Eyedropper viewer={viewer} doc={doc(2)} />);
  act(() => requestColour((colour) => picked.push(colour)));
  expect(overlay()).not.toBeNull();
  rerender(<Eyedropper viewer={viewer} doc={null} />);
  expect(overlay()).toBeNull();
  rerender(<Eyedropper viewer={viewer} doc={doc(2)} />);
  expect(overlay()).toBeNull();
});
