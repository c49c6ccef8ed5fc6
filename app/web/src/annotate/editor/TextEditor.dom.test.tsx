import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { TextEdit } from './annotator';
import { TextEditor } from './TextEditor';

const edit: TextEdit = {
  id: null, anchor: { x: 10, y: 20 }, content: 'Hi', size: 20, color: { r: 240, g: 50, b: 110, a: 255 },
  outline: { r: 255, g: 255, b: 255, a: 255 }, rotation: 0, background: null, key: 7,
};

let clock = 1000;
beforeEach(() => {
  clock = 1000;
  vi.spyOn(performance, 'now').mockImplementation(() => clock);
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function open() {
  const onCommit = vi.fn();
  const onCancel = vi.fn();
  render(<TextEditor edit={edit} view={{ scale: 2, cx: 0, cy: 0 }} viewport={{ width: 400, height: 300 }} widest={() => 30}
    onCommit={onCommit} onCancel={onCancel} />);
  const field = screen.getByRole('textbox', { name: 'Annotation text' }) as HTMLTextAreaElement;
  return { field, onCommit, onCancel };
}

it('opens focused on the text, commits with Enter and cancels with Escape', () => {
  const { field, onCommit } = open();
  expect(document.activeElement).toBe(field);
  expect(field.getAttribute('spellcheck')).toBe('false');
  fireEvent.change(field, { target: { value: 'Hi there' } });
  fireEvent.keyDown(field, { key: 'Enter', shiftKey: true });
  expect(onCommit).not.toHaveBeenCalled();
  fireEvent.keyDown(field, { key: 'Enter' });
  expect(onCommit).toHaveBeenCalledExactlyOnceWith('Hi there', 7);
  cleanup();
  const second = open();
  fireEvent.keyDown(second.field, { key: 'Escape' });
  expect(second.onCancel).toHaveBeenCalledExactlyOnceWith(7);
  expect(second.onCommit).not.toHaveBeenCalled();
});

it.each([
  ['while composing', () => undefined, true],
  ['when the key code reports composition', () => undefined, false],
  ['within 120 ms after a composition ended', (field: HTMLElement) => {
    fireEvent.compositionEnd(field);
    clock += 119;
  }, true],
])('ignores Enter %s', (_, after, composing) => {
  const { field, onCommit } = open();
  if (composing) fireEvent.compositionStart(field);
  after(field);
  fireEvent.keyDown(field, { key: 'Enter', keyCode: composing ? 13 : 229 });
  expect(onCommit).not.toHaveBeenCalled();
  fireEvent.compositionEnd(field);
  clock += 121;
  fireEvent.keyDown(field, { key: 'Enter', keyCode: 13 });
  expect(onCommit).toHaveBeenCalledOnce();
});

it('takes the focus back when it loses it right after opening, and commits on a later loss', async () => {
  const { field, onCommit } = open();
  clock += 100;
  field.blur();
  expect(onCommit).not.toHaveBeenCalled();
  await vi.waitFor(() => expect(document.activeElement).toBe(field));
  clock += 300;
  field.blur();
  expect(onCommit).toHaveBeenCalledExactlyOnceWith('Hi', 7);
});
