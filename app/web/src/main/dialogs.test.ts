import { expect, it, vi } from 'vitest';
import type { SheetRequest } from '../documents/exportSheet';
import { DialogQueue, type Confirmation } from './dialogs';

const question: Confirmation = { title: 'Replace?', buttons: [{ id: 'cancel', label: 'Cancel' }, { id: 'replace', label: 'Replace' }] };
const request = { width: 1, height: 1 } as SheetRequest;
const answer = { format: 'png' as const, quality: 90, lossless: false, compress: false };

it('shows confirmations and sheets one at a time, each answered only by its own kind of answer', async () => {
  const queue = new DialogQueue();
  const changed = vi.fn();
  queue.subscribe(changed);
  expect([queue.open, queue.shown, queue.sheet]).toEqual([false, null, null]);
  const first = queue.askSheet(request);
  const second = queue.ask(question);
  const third = queue.askSheet(request);
  expect([queue.open, queue.shown, queue.sheet]).toEqual([true, null, request]);
  const firstSerial = queue.shownSerial;
  queue.answer('replace');
  expect(queue.sheet).toBe(request);
  queue.answerSheet(answer);
  expect(await first).toEqual(answer);
  expect([queue.shown, queue.sheet]).toEqual([question, null]);
  queue.answerSheet(null);
  expect(queue.shown).toBe(question);
  queue.answer('cancel');
  expect(await second).toBe('cancel');
  expect(queue.sheet).toBe(request);
  expect(queue.shownSerial).not.toBe(firstSerial);
  queue.answerSheet(null);
  expect(await third).toBeNull();
  expect([queue.open, queue.shown, queue.sheet]).toEqual([false, null, null]);
  expect(changed).toHaveBeenCalledTimes(6);
});
