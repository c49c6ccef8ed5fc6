import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { Filmstrip } from './Filmstrip';
import type { FolderListing } from './listing';

// jsdom lays nothing out: the strip is given a width, and its scroll position is kept as set.
const STRIP_WIDTH = 510;
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(STRIP_WIDTH);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const folder = (count: number): FolderListing => ({
  listingId: 7,
  folder: '/home/u/trip',
  entries: Array.from({ length: count }, (_, i) => ({
    path: `/home/u/trip/p${i}.jpg`, name: `p${i}.jpg`, size: 1, modifiedMs: 0, width: 4, height: 3,
  })),
  selectedIndex: null,
});

const thumbUrl = (listingId: number, index: number) => `lv://localhost/thumb/${listingId}/${index}`;
const cellNames = () => screen.getAllByRole('button').map((b) => b.getAttribute('aria-label'));

it('labels the strip and its cells, marks the shown and annotated entries, and opens the one clicked', () => {
  const onOpen = vi.fn();
  const onMenu = vi.fn();
  render(<Filmstrip listing={folder(3)} index={1} annotated={new Set(['/home/u/trip/p2.jpg'])} thumbUrl={thumbUrl} onOpen={onOpen} onMenu={onMenu} />);
  expect(screen.getByRole('navigation').getAttribute('aria-label')).toBe('Folder /home/u/trip, 3 images');
  expect(cellNames()).toEqual(['p0.jpg, 1 of 3', 'p1.jpg, 2 of 3', 'p2.jpg, 3 of 3']);
  const cells = screen.getAllByRole('button');
  expect(cells.map((c) => c.getAttribute('title'))).toEqual(['p0.jpg', 'p1.jpg', 'p2.jpg']);
  expect(cells.map((c) => c.getAttribute('aria-current'))).toEqual([null, 'true', null]);
  expect(cells.map((c) => c.querySelector('img')?.getAttribute('src'))).toEqual([0, 1, 2].map((i) => thumbUrl(7, i)));
  expect(cells.map((c) => c.querySelector('[aria-label="Has annotations"]') !== null)).toEqual([false, false, true]);
  fireEvent.click(cells[2]);
  expect(onOpen).toHaveBeenCalledExactlyOnceWith(2);
  // A right click asks for the entry's menu at the pointer, and keeps the page's own menu away.
  const right = fireEvent.contextMenu(cells[0], { clientX: 30, clientY: 700 });
  expect(right).toBe(false);
  expect(onMenu).toHaveBeenCalledExactlyOnceWith(0, 30, 700);
  expect(onOpen).toHaveBeenCalledOnce();
});

it('draws only the cells in view and four on each side, centring the shown entry and following the scroll', () => {
  render(<Filmstrip listing={folder(1000)} index={500} annotated={new Set()} thumbUrl={thumbUrl} onOpen={() => undefined} onMenu={() => undefined} />);
  const strip = screen.getByRole('navigation');
  // Entry 500 in the middle of 510 px: 500 × 102 − 255 + 48.
  expect(strip.scrollLeft).toBe(50_793);
  expect(cellNames()[0]).toBe('p493.jpg, 494 of 1000');
  expect(cellNames().at(-1)).toBe('p507.jpg, 508 of 1000');
  strip.scrollLeft = 0;
  fireEvent.scroll(strip);
  expect(cellNames()).toHaveLength(10);
  expect(cellNames()[0]).toBe('p0.jpg, 1 of 1000');
  expect(screen.getAllByRole('button')[9].style.left).toBe('918px');
});
