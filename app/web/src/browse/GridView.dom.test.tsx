import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { FolderListing } from '../main/listing';
import { GridView, type GridViewProps } from './GridView';
import { PdfThumbnails } from '../pdf/pdfThumbnails';

// jsdom lays nothing out: the grid's body is 1200 by 700 px, and its scroll offset is kept as set.
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(1200);
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(700);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const folder = (count: number): FolderListing => ({
  listingId: 3,
  folder: '/home/u/trip',
  entries: Array.from({ length: count }, (_, i) => ({
    path: `/home/u/trip/p${i}.jpg`, name: `p${i}.jpg`, size: 2048, modifiedMs: Date.UTC(2025, 4, 6), width: 4, height: 3,
  })),
  selectedIndex: null,
});

// PDFs draw as three-page documents, each into an address named after the file.
const pdfThumbs = () => new PdfThumbnails({
  readPdf: async (path) => new TextEncoder().encode(path).buffer as ArrayBuffer,
  draw: async (bytes) => ({ jpeg: new Blob([bytes]), pages: 3 }),
  createUrl: () => 'blob:drawn',
  revokeUrl: () => undefined,
});

function showGrid(over: Partial<GridViewProps> = {}) {
  const props: GridViewProps = {
    pdfThumbs: pdfThumbs(),
    listing: folder(1000), current: 600, annotated: new Set(['/home/u/trip/p601.jpg']), thumbFor: (i) => `lv://localhost/thumb/3/${i}`,
    sort: { key: 'name', descending: false }, onSort: vi.fn(), thumb: 160, onThumb: vi.fn(), showKeys: false,
    onOpen: vi.fn(), onClose: vi.fn(), onCompare: vi.fn(), ...over,
  };
  const view = render(<GridView {...props} />);
  return { props, view, body: screen.getByRole('listbox') };
}

const drawn = () => screen.getAllByRole('option').map((cell) => Number(cell.dataset.index));
const selected = () => screen.getAllByRole('option').filter((cell) => cell.getAttribute('aria-selected') === 'true').map((cell) => Number(cell.dataset.index));

it('selects and centres the shown entry, draws only the rows around the view, and takes the keys', () => {
  const { body } = showGrid();
  expect(document.activeElement).toBe(body);
  // Entry 600 is in row 100 of six columns; the rows in view and one on each side are drawn.
  expect(body.scrollTop).toBe(12 + 100 * 172 + 81 - 350);
  const cells = drawn();
  expect(cells.length).toBeLessThanOrEqual(8 * 6);
  expect(cells).toContain(600);
  expect(Math.min(...cells)).toBe(97 * 6);
  expect(selected()).toEqual([600]);
  expect(screen.getByRole('option', { name: 'p601.jpg, has annotations' })).toBeTruthy();
  expect(screen.getByText('1,000 items')).toBeTruthy();
});

it.each([
  ['ArrowRight', 601],
  ['ArrowDown', 606],
  ['ArrowUp', 594],
  ['PageDown', 624],
  ['Home', 0],
  ['End', 999],
])('moves the selection with %s and keeps it in view', (key, index) => {
  const { body } = showGrid();
  fireEvent.keyDown(body, { key });
  expect(selected()).toEqual([index]);
  const top = 12 + Math.floor(index / 6) * 172;
  expect(body.scrollTop).toBeLessThanOrEqual(top);
  expect(body.scrollTop + 700).toBeGreaterThanOrEqual(top + 162);
});

it('opens with Enter, leaves keys with a modifier or from inside a cell alone, and closes with Escape', () => {
  const { body, props } = showGrid();
  fireEvent.keyDown(body, { key: 'ArrowRight', ctrlKey: true });
  fireEvent.keyDown(screen.getAllByRole('option')[0], { key: 'ArrowRight' });
  expect(selected()).toEqual([600]);
  fireEvent.keyDown(body, { key: 'Enter' });
  expect(props.onOpen).toHaveBeenCalledWith(600);
  fireEvent.keyDown(screen.getByRole('button', { name: 'Back to image' }), { key: 'Escape' });
  expect(props.onClose).toHaveBeenCalledTimes(1);
});

it('selects on a click, compares on a Ctrl-click and opens on a double click', () => {
  const { props } = showGrid();
  const cell = screen.getByRole('option', { name: 'p602.jpg' });
  fireEvent.click(cell, { ctrlKey: true });
  expect(props.onCompare).toHaveBeenCalledWith(600, 602);
  fireEvent.click(cell);
  expect(selected()).toEqual([602]);
  fireEvent.doubleClick(cell);
  expect(props.onOpen).toHaveBeenCalledWith(602);
});

it('keeps the selected entry in view when the thumbnails grow, and follows it when the listing is sorted anew', () => {
  const { body, props, view } = showGrid();
  view.rerender(<GridView {...props} thumb={256} />);
  const top = 12 + Math.floor(600 / 4) * 247;
  expect(body.scrollTop).toBeLessThanOrEqual(top);
  expect(body.scrollTop + 700).toBeGreaterThanOrEqual(top + 237);
  const reversed = { ...props.listing, entries: props.listing.entries.toReversed() };
  view.rerender(<GridView {...props} thumb={256} listing={reversed} current={399} />);
  expect(selected()).toEqual([399]);
  expect(screen.getByRole('option', { name: 'p600.jpg' }).getAttribute('aria-selected')).toBe('true');
});

it('redraws the rows once a frame while scrolling', () => {
  const frames: FrameRequestCallback[] = [];
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((run) => frames.push(run));
  const { body } = showGrid({ current: 0 });
  body.scrollTop = 5000;
  fireEvent.scroll(body);
  body.scrollTop = 10000;
  fireEvent.scroll(body);
  expect(frames).toHaveLength(1);
  expect(drawn()).toContain(0);
  act(() => frames[0](0));
  expect(Math.min(...drawn())).toBe(Math.floor((10000 - 12) / 172 - 1) * 6);
});

it('closes only the sort menu on Escape inside it, and sorts by what is chosen', () => {
  const { props } = showGrid();
  fireEvent.click(screen.getByRole('button', { name: 'Sort: Name ascending' }));
  const menu = screen.getByRole('menu', { name: 'Sort by' });
  expect(document.activeElement?.textContent).toContain('Name');
  fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
  expect(document.activeElement?.textContent).toContain('Descending');
  fireEvent.keyDown(menu, { key: 'Escape' });
  expect(screen.queryByRole('menu')).toBeNull();
  expect(props.onClose).not.toHaveBeenCalled();
  fireEvent.click(screen.getByRole('button', { name: 'Sort: Name ascending' }));
  fireEvent.click(screen.getByRole('menuitemradio', { name: 'File size' }));
  expect(props.onSort).toHaveBeenCalledWith({ key: 'size', descending: false });
});

it('says so when the folder has no pictures', () => {
  showGrid({ listing: folder(0), current: null });
  expect(screen.getByText('This folder has no images.')).toBeTruthy();
  expect(screen.getByText('0 items')).toBeTruthy();
});

it('shows names with line breaks and direction marks isolated, and a thumbnail that fails as a blank cell', () => {
  const listing = folder(3);
  listing.entries[1] = { ...listing.entries[1], name: 'two\nlines\u202Egpj.exe', size: 0, modifiedMs: 0 };
  showGrid({ listing, current: 0 });
  const cell = screen.getByRole('option', { name: 'two\nlines\u202Egpj.exe' });
  expect(cell.querySelector('bdi')?.textContent).toBe('two\nlines\u202Egpj.exe');
  // Neither size nor date is known: the tooltip is the name alone, and no facts are drawn.
  expect(cell.getAttribute('title')).toBe('two\nlines\u202Egpj.exe');
  expect(cell.querySelector('.lv-gridfacts')).toBeNull();
  const picture = cell.querySelector('img')!;
  fireEvent.error(picture);
  expect(picture.classList.contains('lv-thumb-failed')).toBe(true);
  expect(screen.getAllByRole('option')).toHaveLength(3);
  expect(screen.getByRole('option', { name: 'p0.jpg' }).getAttribute('title')).toBe('p0.jpg\n2.0 KB · May 6, 2025');
});

it('draws a PDF\'s thumbnail in the page, badged with its page count, and leaves pictures to the core', async () => {
  const listing = folder(3);
  listing.entries[1] = { ...listing.entries[1], path: '/home/u/trip/notes.PDF', name: 'notes.PDF' };
  showGrid({ listing, current: 0 });
  const cell = () => screen.getAllByRole('option')[1];
  expect(cell().querySelector('img')).toBeNull();
  expect(cell().textContent).toContain('PDF');
  await act(async () => new Promise((done) => setTimeout(done, 0)));
  expect(cell().querySelector('img')?.getAttribute('src')).toBe('blob:drawn');
  expect(cell().querySelector('.lv-gridbadge')?.textContent).toBe('PDF · 3');
  expect(screen.getAllByRole('option')[2].querySelector('img')?.getAttribute('src')).toBe('lv://localhost/thumb/3/2');
});
