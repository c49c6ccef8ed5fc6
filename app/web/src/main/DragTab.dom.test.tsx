import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DragTab, type DragTabProps } from './DragTab';

afterEach(cleanup);

function setUp(over: Partial<DragTabProps> = {}) {
  const props: DragTabProps = { label: 'PNG', canDrag: true, onDrag: vi.fn(), onExport: vi.fn(), ...over };
  render(<DragTab {...props} />);
  const tab = screen.getByRole('button') as HTMLButtonElement;
  const press = (x = 10, y = 10) => fireEvent.pointerDown(tab, { button: 0, buttons: 1, clientX: x, clientY: y, pointerId: 1 });
  const move = (x: number, y: number) => fireEvent.pointerMove(tab, { buttons: 1, clientX: x, clientY: y, pointerId: 1 });
  const release = () => {
    fireEvent.pointerUp(tab, { button: 0, buttons: 0, pointerId: 1 });
    fireEvent.click(tab);
  };
  return { props, tab, press, move, release };
}

describe('the drag tab', () => {
  it.each([
    // Straight and diagonal travel just under and just at the threshold (3, 2.6 → 3.97; 2.4, 3.2 → 4).
    [3.9, 0, false],
    [4, 0, true],
    [3, 2.6, false],
    [2.4, 3.2, true],
  ])('a press that travels (%s, %s) starts the drag: %s', (dx, dy, starts) => {
    const { props, press, move } = setUp();
    press();
    move(10 + dx, 10 + dy);
    expect(props.onDrag).toHaveBeenCalledTimes(starts ? 1 : 0);
  });

  it('starts one drag per press, swallows the click that ends it, and the next plain click exports', () => {
    const { props, press, move, release } = setUp();
    press();
    move(20, 10);
    move(40, 10);
    release();
    expect(props.onDrag).toHaveBeenCalledOnce();
    expect(props.onExport).not.toHaveBeenCalled();
    press();
    release();
    expect(props.onExport).toHaveBeenCalledOnce();
    expect(props.onDrag).toHaveBeenCalledOnce();
  });

  it('ignores moves without a press, with a secondary press, and after the button was let go outside', () => {
    const { props, tab, press, move } = setUp();
    move(50, 50);
    fireEvent.pointerDown(tab, { button: 2, buttons: 2, clientX: 0, clientY: 0 });
    move(50, 50);
    press();
    fireEvent.pointerMove(tab, { buttons: 0, clientX: 30, clientY: 10 });
    move(40, 10);
    expect(props.onDrag).not.toHaveBeenCalled();
  });

  it('names what it carries', () => {
    const { tab } = setUp({ label: 'JPG' });
    expect([tab.textContent, tab.getAttribute('aria-label'), tab.title]).toEqual([
      'JPG', 'Drag the image out as JPG, or click to export', 'Drag into another app (JPG), or click to export',
    ]);
  });

  it('offers only the export while no drag is possible', () => {
    const { props, tab, press, move, release } = setUp({ label: 'PDF', canDrag: false });
    expect(tab.title).toMatch(/^Export… \((⇧⌘S|Ctrl\+Shift\+S)\)$/);
    press();
    move(30, 10);
    release();
    expect(props.onDrag).not.toHaveBeenCalled();
    expect(props.onExport).toHaveBeenCalledOnce();
  });

  it('is disabled without a document', () => {
    const { tab, props } = setUp({ label: null, canDrag: false });
    expect(tab.disabled).toBe(true);
    fireEvent.click(tab);
    expect(props.onExport).not.toHaveBeenCalled();
  });
});
