import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { Filmstrip } from '../main/Filmstrip';
import { NO_BROWSING, type FolderListing } from '../main/listing';
import { PdfFolderStrip, PdfPageStrip } from './PdfFolderStrips';
import type { PdfInFolder } from './pdfInFolder';
import { PdfThumbnails } from './pdfThumbnails';

afterEach(cleanup);

const listing = (folder: string, names: string[]): FolderListing => ({
  listingId: 4, folder, selectedIndex: 0,
  entries: names.map((name) => ({ path: `${folder}/${name}`, name, size: 10, modifiedMs: 1, width: null, height: null })),
});
const contextOf = (over: Partial<PdfInFolder>): PdfInFolder => ({
  parent: { ...NO_BROWSING, listing: listing('/home/u/trip', ['a.png', 'guide.pdf']), index: 1 }, pdf: '/home/u/trip/guide.pdf', pages: 12, stripOpen: false, ...over,
});
const thumbs = new PdfThumbnails({
  readPdf: async () => new ArrayBuffer(1), draw: async () => ({ jpeg: new Blob(['x']), pages: 12 }), createUrl: () => 'blob:guide', revokeUrl: () => undefined,
});

it('leads the folder strip with the PDF\'s page count while its pages are closed, and opens them', () => {
  const onOpen = vi.fn();
  const { rerender } = render(<PdfFolderStrip context={contextOf({})} onOpen={onOpen}><nav>folder</nav></PdfFolderStrip>);
  const chip = screen.getByRole('button', { name: 'Show the PDF pages (↑)' });
  expect([chip.textContent, chip.title]).toEqual(['12 pages ▴', 'Show the PDF pages (↑)']);
  fireEvent.click(chip);
  expect(onOpen).toHaveBeenCalledOnce();
  rerender(<PdfFolderStrip context={contextOf({ stripOpen: true })} onOpen={onOpen}><nav>folder</nav></PdfFolderStrip>);
  expect(screen.queryByRole('button')).toBeNull();
  rerender(<PdfFolderStrip context={contextOf({ pages: 1 })} onOpen={onOpen}><nav>folder</nav></PdfFolderStrip>);
  expect(screen.queryByRole('button')).toBeNull();
  expect(screen.getByText('folder')).toBeTruthy();
});

it.each([
  ['/home/u/trip', 'trip'],
  ['/home/u/trip/', 'trip'],
  ['C:\\Users\\u\\Reise', 'Reise'],
  ['/', 'Folder'],
])('stands the open page strip over the folder of %s, led by the PDF and the way back to "%s"', async (folder, name) => {
  const onClose = vi.fn();
  const context = contextOf({ stripOpen: true, parent: { ...NO_BROWSING, listing: listing(folder, ['guide.pdf']), index: 0 } });
  render(<PdfPageStrip context={context} pdfThumbs={thumbs} onClose={onClose}><nav>pages</nav></PdfPageStrip>);
  const chip = screen.getByRole('button', { name: 'Back to the folder (↓)' });
  expect(chip.title).toBe(`${name} — Back to the folder (↓)`);
  expect(chip.textContent).toContain(`▾ ${name}`);
  expect(await screen.findByText('PDF · 12')).toBeTruthy();
  fireEvent.click(chip);
  expect(onClose).toHaveBeenCalledOnce();
});

it('shows no page strip while it is closed', () => {
  render(<PdfPageStrip context={contextOf({})} pdfThumbs={thumbs} onClose={vi.fn()}><nav>pages</nav></PdfPageStrip>);
  expect(screen.queryByText('pages')).toBeNull();
});

it('numbers the cells of a page strip', () => {
  render(<Filmstrip listing={listing('', ['doc p0001.png', 'doc p0002.png'])} index={0} annotated={new Set()} numbered
    thumbUrl={() => 'lv://localhost/thumb'} onOpen={vi.fn()} onMenu={vi.fn()} />);
  expect(screen.getAllByRole('button').map((cell) => cell.querySelector('.lv-filmpage')?.textContent)).toEqual(['1', '2']);
});
