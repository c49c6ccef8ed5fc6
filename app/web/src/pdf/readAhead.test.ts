import { describe, expect, it, vi } from 'vitest';
import { outwards, readAhead } from './readAhead';

describe('reading pages ahead for find', () => {
  it.each([
    [5, 0, [0, 1, 2, 3, 4]],
    [5, 2, [2, 3, 1, 4, 0]],
    [5, 4, [4, 3, 2, 1, 0]],
    [6, 1, [1, 2, 0, 3, 4, 5]],
    [3, 9, [2, 1, 0]],
    [3, -2, [0, 1, 2]],
    [0, 0, []],
  ])('orders %i pages from page %i outwards', (count, from, order) => {
    expect(outwards(count, from)).toEqual(order);
  });

  it('reads no more pages than the document keeps, and goes on past a page that fails', async () => {
    const read = vi.fn(async (page: number) => {
      if (page === 3) throw new Error('broken page');
    });
    await readAhead(10, 3, 4, read, () => false);
    expect(read.mock.calls.map(([page]) => page)).toEqual([3, 4, 2, 5]);
  });

  it('stops once the document is gone', async () => {
    let gone = false;
    const read = vi.fn(async (page: number) => void (gone = page === 1));
    await readAhead(10, 0, 10, read, () => gone);
    expect(read.mock.calls.map(([page]) => page)).toEqual([0, 1]);
  });
});
