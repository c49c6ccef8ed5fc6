import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useImperativeHandle } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import type { ViewerHandle, ViewerProps } from './Viewer';
import type { PortableView } from './viewMath';

// Each pane's viewer is a fake that keeps a view, records what it was asked and lets the test act as
// the user in it; like the real one, `fit` and `actual` report the new view.
interface FakePane {
  view: PortableView;
  calls: string[];
  props: ViewerProps;
  user: (view: PortableView) => void;
}
const panes = new Map<number, FakePane>();

vi.mock('./Viewer', () => ({
  Viewer: (props: ViewerProps) => {
    const id = Number(props.doc!.docId);
    const pane: FakePane = panes.get(id) ?? { view: { zoom: 1, fx: 0.5, fy: 0.5 }, calls: [], props, user: () => undefined };
    pane.props = props;
    pane.user = (view) => {
      pane.view = view;
      pane.props.onViewChange?.(view);
    };
    panes.set(id, pane);
    useImperativeHandle(props.ref, () => ({
      getView: () => pane.view,
      setView: (view: PortableView) => {
        pane.calls.push(`setView ${JSON.stringify(view)}`);
        pane.view = view;
      },
      fit: () => {
        pane.calls.push('fit');
        pane.user({ zoom: 1, fx: 0.5, fy: 0.5 });
      },
      actual: () => {
        pane.calls.push('actual');
        pane.user({ zoom: id, fx: 0.5, fy: 0.5 });
      },
    }) as unknown as ViewerHandle);
    return <div data-testid={`viewer-${id}`} />;
  },
}));

const { CompareView } = await import('./CompareView');

const doc = (docId: number, width: number, height: number) => ({ docId, width, height, tileSize: 512, levels: [] });
const LEFT = 1;
const RIGHT = 2;

function compare(props: Partial<Parameters<typeof CompareView>[0]> = {}) {
  panes.clear();
  const onSwap = vi.fn();
  const onClose = vi.fn();
  render(
    <CompareView
      left={{ doc: doc(LEFT, 4000, 3000), name: 'before.png' }}
      right={{ doc: doc(RIGHT, 800, 600), name: 'after.png' }}
      backend={{ fetchTile: vi.fn() }}
      onSwap={onSwap}
      onClose={onClose}
      {...props}
    />,
  );
  const left = panes.get(LEFT)!;
  const right = panes.get(RIGHT)!;
  left.calls.length = 0;
  right.calls.length = 0;
  return { left, right, onSwap, onClose };
}

const moved = { zoom: 2.5, fx: 0.25, fy: 0.75 };

afterEach(cleanup);

it('shows both pictures side by side, named and sized', () => {
  compare();
  expect(screen.getByRole('region', { name: 'Compare images' })).toBeTruthy();
  const left = screen.getByRole('region', { name: 'Left image: before.png' });
  expect(within(left).getByText('4000 × 3000')).toBeTruthy();
  expect(screen.getByRole('region', { name: 'Right image: after.png' })).toBeTruthy();
  const mode = screen.getByRole('group', { name: 'Compare mode' });
  expect(within(mode).getByRole('button', { name: 'Side by side' }).getAttribute('aria-pressed')).toBe('true');
  expect(screen.getByRole('menuitemcheckbox', { name: '✓ Sync zoom and position' })).toBeTruthy();
});

it('copies a view from one pane to the other, but not one they already share or one that is no view', () => {
  const { left, right } = compare();
  act(() => left.user(moved));
  expect(right.calls).toEqual([`setView ${JSON.stringify(moved)}`]);
  act(() => right.user({ ...moved, fx: 0.25 + 5e-7 }));
  act(() => right.user({ zoom: 0, fx: 0.5, fy: 0.5 }));
  act(() => right.user({ zoom: 3, fx: NaN, fy: 0.5 }));
  expect(left.calls).toEqual([]);
});

it('copies nothing with sync off, and the left view when it is turned on again', () => {
  const { left, right } = compare();
  fireEvent.click(screen.getByRole('menuitemcheckbox', { name: '✓ Sync zoom and position' }));
  act(() => left.user(moved));
  expect(right.calls).toEqual([]);
  fireEvent.click(screen.getByRole('menuitemcheckbox', { name: 'Sync zoom and position' }));
  expect(right.calls).toEqual([`setView ${JSON.stringify(moved)}`]);
});

it('stacks the pictures in overlay, fading the top one, always in sync', () => {
  const { left, right } = compare();
  fireEvent.click(screen.getByRole('menuitemcheckbox', { name: '✓ Sync zoom and position' }));
  act(() => right.user(moved));
  fireEvent.click(screen.getByRole('button', { name: 'Overlay' }));
  // Entering overlay takes the top (right) view for both.
  expect(left.calls).toEqual([`setView ${JSON.stringify(moved)}`]);
  expect(screen.queryByRole('menuitemcheckbox')).toBeNull();
  const slider = screen.getByRole('slider', { name: 'Top picture opacity' }) as HTMLInputElement;
  expect([slider.value, screen.getByText('50%') !== null]).toEqual(['50', true]);
  const top = screen.getByRole('region', { name: 'Right image: after.png' });
  expect(top.style.opacity).toBe('0.5');
  fireEvent.change(slider, { target: { value: '0' } });
  expect(top.style.opacity).toBe('0');
  act(() => right.user({ zoom: 4, fx: 0.1, fy: 0.9 }));
  expect(left.view).toEqual({ zoom: 4, fx: 0.1, fy: 0.9 });
  expect(screen.getByRole('button', { name: 'Swap' }).title).toBe('Swap top and bottom');
});

it.each([
  ['Fit both', ['fit'], ['fit']],
  ['100% both', ['actual'], ['actual']],
])('%s acts on each pane without copying between them', (button, leftCalls, rightCalls) => {
  const { left, right } = compare();
  fireEvent.click(screen.getByRole('button', { name: button }));
  expect([left.calls, right.calls]).toEqual([leftCalls, rightCalls]);
});

it('closes on Esc, unless the key was handled or typed into a field', () => {
  const { onClose, onSwap } = compare();
  fireEvent.click(screen.getByRole('button', { name: 'Swap' }));
  expect(onSwap).toHaveBeenCalledTimes(1);
  const handled = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  handled.preventDefault();
  window.dispatchEvent(handled);
  const field = document.body.appendChild(document.createElement('input'));
  field.focus();
  fireEvent.keyDown(field, { key: 'Escape' });
  expect(onClose).not.toHaveBeenCalled();
  field.remove();
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(onClose).toHaveBeenCalledTimes(1);
});

it('shows a pane\'s tile error in the toolbar', () => {
  const { right } = compare();
  act(() => right.props.onError?.('Tile 0/1/2 failed: tile 0/1/2: HTTP 500'));
  const toolbar = screen.getByRole('toolbar', { name: 'Compare tools' });
  expect(within(toolbar).getByRole('alert').textContent).toBe('Tile 0/1/2 failed: tile 0/1/2: HTTP 500');
});
