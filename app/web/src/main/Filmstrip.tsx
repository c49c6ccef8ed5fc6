// The strip of the listing's pictures under the stage. A folder may hold thousands of pictures: only
// the cells in view, and a few on each side, are in the page.

import { useLayoutEffect, useRef, useState } from 'react';
import { t } from '../i18n';
import { CELL_PITCH, CELL_WIDTH, centringScroll, drawnRange, firstDrawRange, type CellRange } from './filmstripRange';
import { isPdfPath, type FolderListing } from './listing';
import { PdfThumbnail } from '../pdf/PdfThumbnail';
import type { PdfThumbnails } from '../pdf/pdfThumbnails';

export interface FilmstripProps {
  listing: FolderListing;
  index: number | null;
  annotated: ReadonlySet<string>;
  thumbUrl: (listingId: number, index: number) => string;
  onOpen: (index: number) => void;
  // A right click on an entry: its context menu at the pointer.
  onMenu: (index: number, clientX: number, clientY: number) => void;
  // Draws the PDFs' thumbnails, which the core does not make.
  pdfThumbs?: PdfThumbnails;
  // A PDF's pages: each cell shows its page number.
  numbered?: boolean;
}

export function Filmstrip({ listing, index, annotated, thumbUrl, onOpen, onMenu, pdfThumbs, numbered = false }: FilmstripProps) {
  const strip = useRef<HTMLDivElement>(null);
  const count = listing.entries.length;
  const [range, setRange] = useState<CellRange>(() => firstDrawRange(count));
  const measure = () => {
    const el = strip.current;
    if (el) setRange(drawnRange(el.scrollLeft, el.clientWidth, count));
  };
  // The resize watcher lives as long as the strip; it measures with the listing of the latest draw.
  const latestMeasure = useRef(measure);
  latestMeasure.current = measure;

  useLayoutEffect(() => {
    const el = strip.current;
    if (!el) return;
    const target = index === null ? null : centringScroll(index, el.scrollLeft, el.clientWidth);
    if (target !== null) el.scrollLeft = target;
    latestMeasure.current();
  }, [listing, index]);

  useLayoutEffect(() => {
    const el = strip.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const watcher = new ResizeObserver(() => latestMeasure.current());
    watcher.observe(el);
    return () => watcher.disconnect();
  }, []);

  const cells = [];
  for (let i = range.first; i <= Math.min(range.last, count - 1); i++) {
    const entry = listing.entries[i];
    cells.push(
      <button key={`${listing.listingId}/${i}`} className="lv-filmcell" style={{ left: i * CELL_PITCH, width: CELL_WIDTH }}
        aria-label={t('{name}, {i} of {count}', { name: entry.name, i: i + 1, count })} title={entry.name}
        aria-current={i === index ? 'true' : undefined} onClick={() => onOpen(i)}
        onContextMenu={(e) => {
          e.preventDefault();
          onMenu(i, e.clientX, e.clientY);
        }}>
        {pdfThumbs && isPdfPath(entry.path)
          ? <PdfThumbnail entry={entry} loader={pdfThumbs} badgeClass="lv-filmbadge" />
          : <img src={thumbUrl(listing.listingId, i)} alt="" loading="lazy" decoding="async" draggable={false} />}
        {numbered && <span className="lv-filmpage">{i + 1}</span>}
        {annotated.has(entry.path) && <span className="lv-filmdot" aria-label={t('Has annotations')} />}
        <span className="lv-filmname">{entry.name}</span>
      </button>,
    );
  }
  return (
    <nav className="lv-filmstrip" ref={strip} onScroll={measure}
      aria-label={t('Folder {folder}, {count} images', { folder: listing.folder, count })}>
      <div className="lv-filmtrack" style={{ width: count * CELL_PITCH }}>{cells}</div>
    </nav>
  );
}
