import { act, cleanup, render } from '@testing-library/react';
import { createRef } from 'react';
import { afterEach, expect, it } from 'vitest';
import { StampPreview } from './StampPreview';

afterEach(cleanup);

const pointer = (target: EventTarget, kind: string, pointerType: string, x = 0, y = 0) => act(() => {
  const e = new MouseEvent(kind, { clientX: x, clientY: y });
  Object.defineProperty(e, 'pointerType', { value: pointerType });
  target.dispatchEvent(e);
});

it('follows a mouse over the stage, not a finger, and leaves with the pointer', () => {
  const stage = createRef<HTMLDivElement>();
  const { rerender } = render(<div ref={stage} />);
  rerender(<div ref={stage}><StampPreview item={{ type: 'emoji', glyph: '1f44d' }} stage={stage} size={48} /></div>);
  const ghost = () => document.querySelector<HTMLElement>('.lv-stamp-preview');
  expect(ghost()).toBeNull();
  pointer(stage.current!, 'pointermove', 'mouse', 30, 40);
  expect(ghost()!.textContent).toBe('👍');
  expect([ghost()!.style.left, ghost()!.style.top, ghost()!.style.fontSize]).toEqual(['30px', '40px', '48px']);
  pointer(stage.current!, 'pointermove', 'touch', 50, 40);
  expect(ghost()).toBeNull();
  pointer(stage.current!, 'pointermove', 'pen', 50, 40);
  pointer(stage.current!, 'pointerleave', 'pen');
  expect(ghost()).toBeNull();
});

it('shows a stamp by its label', () => {
  const stage = createRef<HTMLDivElement>();
  const { rerender } = render(<div ref={stage} />);
  rerender(<div ref={stage}><StampPreview item={{ type: 'stamp', stamp: 'onhold' }} stage={stage} size={20} /></div>);
  pointer(stage.current!, 'pointermove', 'mouse', 1, 1);
  expect(document.querySelector('.lv-stamp-preview')!.textContent).toBe('On hold');
});
