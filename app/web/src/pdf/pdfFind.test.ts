import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FindItem, ReplacedLine } from './findRecords';
import { PdfFind } from './pdfFind';
import { readingLines } from './readingLines';

const line = (str: string): FindItem[] => [{ str, x: 10, baseline: 20, size: 12, w: str.length * 6 }];
const PAGES = [line('nothing here'), line('Café au lait'), line('cafe'), line('other'), line('CAFÉ')];

describe('find in a PDF', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function finder(current = 0) {
    const goTo = vi.fn();
    const items = vi.fn(async (page: number) => PAGES[page]);
    const find = new PdfFind(goTo, () => current);
    find.setSource({ pageCount: PAGES.length, items, edits: () => [] });
    find.show();
    return { find, goTo, items };
  }

  it('searches 120 ms after the last change, and goes to the first match on or after the shown page', async () => {
    const { find, goTo, items } = finder(3);
    find.setQuery('caf');
    find.setQuery('cafe');
    expect(find.busy).toBe(true);
    await vi.advanceTimersByTimeAsync(119);
    expect(items).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(find.matches.map((m) => m.page)).toEqual([1, 2, 4]);
    expect(find.cursor).toBe(2);
    expect(goTo).toHaveBeenCalledWith(4);
    expect(items).toHaveBeenCalledTimes(PAGES.length);
  });

  it('asks for the next four pages while one is matched, each page once, and asks no more once cancelled', async () => {
    const answer: ((items: FindItem[]) => void)[] = [];
    const items = vi.fn((page: number) => new Promise<FindItem[]>((done) => (answer[page] = done)));
    const find = new PdfFind(vi.fn(), () => 0);
    find.setSource({ pageCount: 20, items, edits: () => [] });
    find.show();
    find.setQuery('cafe');
    const asked = () => items.mock.calls.map(([page]) => page).toSorted((a, b) => a - b);
    await vi.advanceTimersByTimeAsync(120);
    expect(asked()).toEqual([0, 1, 2, 3, 4]);
    answer[0](PAGES[1]);
    await vi.advanceTimersByTimeAsync(0);
    expect(asked()).toEqual([0, 1, 2, 3, 4, 5]);
    find.setQuery('other');
    answer[1](PAGES[2]);
    await vi.advanceTimersByTimeAsync(0);
    expect(asked()).toEqual([0, 1, 2, 3, 4, 5]);
  });

  it('steps round the matches, going to another page only when the match is there', async () => {
    const { find, goTo } = finder(0);
    find.setQuery('cafe');
    await vi.advanceTimersByTimeAsync(120);
    expect(find.cursor).toBe(0);
    const token = find.token;
    find.step(-1);
    expect([find.cursor, find.token]).toEqual([2, token + 1]);
    expect(goTo).toHaveBeenLastCalledWith(4);
    find.step(1);
    expect(find.cursor).toBe(0);
    expect(goTo).toHaveBeenLastCalledWith(1);
  });

  it('finds nothing for spaces, clears when closed, and drops a search overtaken by a newer query', async () => {
    const { find } = finder();
    find.setQuery('   ');
    await vi.advanceTimersByTimeAsync(200);
    expect([find.matches.length, find.cursor, find.busy]).toEqual([0, -1, false]);
    find.setQuery('other');
    await vi.advanceTimersByTimeAsync(120);
    find.setQuery('lait');
    await vi.advanceTimersByTimeAsync(120);
    expect(find.matches.map((m) => m.page)).toEqual([1]);
    find.close();
    expect([find.matches.length, find.cursor]).toEqual([0, -1]);
  });

  it('finds a retyped line by its new text, not its old, and follows a new edit keeping the cursor', async () => {
    const box = { x: 8, y: 6, width: 90, height: 18 };
    const edits: ReplacedLine[][] = [[], [{ box, old: 'Café au lait', content: 'tea at noon' }], [], [], []];
    const goTo = vi.fn();
    const find = new PdfFind(goTo, () => 0);
    find.setSource({ pageCount: PAGES.length, items: async (page) => PAGES[page], edits: (page) => edits[page] });
    find.show();
    find.setQuery('cafe');
    await vi.advanceTimersByTimeAsync(120);
    expect(find.matches.map((m) => m.page)).toEqual([2, 4]);
    find.step(1);
    expect(find.cursor).toBe(1);
    const [calls, token] = [goTo.mock.calls.length, find.token];
    edits[3] = [{ box, old: 'other', content: 'Café again' }];
    find.editsChanged();
    await vi.advanceTimersByTimeAsync(120);
    expect(find.matches.map((m) => m.page)).toEqual([2, 3, 4]);
    expect([find.cursor, find.token, goTo.mock.calls.length]).toEqual([1, token, calls]);
    expect(find.matches[1]).toEqual({ page: 3, line: 0, parts: [], box });
    find.setQuery('tea');
    await vi.advanceTimersByTimeAsync(120);
    expect(find.matches).toEqual([{ page: 1, line: 0, parts: [], box }]);
  });

  it('takes the kept lines of pages nobody retyped, builds the others from their items, and still finds a retyped line on a page it cannot read', async () => {
    const box = { x: 8, y: 6, width: 90, height: 18 };
    const edits: ReplacedLine[][] = [[], [{ box, old: 'Café au lait', content: 'cafe crème' }], [], [], [{ box, old: 'CAFÉ', content: 'Café, again' }]];
    const items = vi.fn(async (page: number) => {
      if (page === 4) throw new Error('unreadable page');
      return PAGES[page];
    });
    const lines = vi.fn(async (page: number) => readingLines(PAGES[page]));
    const find = new PdfFind(vi.fn(), () => 0);
    find.setSource({ pageCount: PAGES.length, items, edits: (page) => edits[page], lines });
    find.show();
    find.setQuery('cafe');
    await vi.advanceTimersByTimeAsync(120);
    expect(lines.mock.calls.map(([page]) => page).toSorted()).toEqual([0, 2, 3]);
    expect(items.mock.calls.map(([page]) => page).toSorted()).toEqual([1, 4]);
    expect(find.matches.map((m) => [m.page, m.parts.length === 0])).toEqual([[1, true], [2, false], [4, true]]);
  });
});
