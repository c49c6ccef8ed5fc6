import { expect, it, vi } from 'vitest';
import { clearAnnotations } from './clearAnnotations';

it.each([[true, '⌘Z'], [false, 'Ctrl+Z']])('clears, then tells how to undo it (Mac %s: %s)', (mac, keys) => {
  const order: string[] = [];
  const notify = vi.fn(() => void order.push('notify'));
  clearAnnotations(() => order.push('clear'), notify, mac);
  expect(order).toEqual(['clear', 'notify']);
  expect(notify).toHaveBeenCalledWith('edit', 'Annotations cleared', `Press ${keys} to bring them back.`);
});
