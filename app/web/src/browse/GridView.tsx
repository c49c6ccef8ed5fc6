// The thumbnail grid over the stage. A folder may hold a hundred thousand entries: only the rows in
// view, and one more on each side, are in the page, and scrolling redraws at most once a frame.

import { memo, useEffectEvent, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { flushSync } from 'react-dom';
import { t, useLanguage } from '../i18n';
import { isPdfPath, type FolderEntry, type FolderListing } from '../main/listing';
import { sizeAndDate } from './cellFacts';
import { gridKey } from './gridKeys';
import {
  anchoredScroll, cellLeft, centringScroll, drawnRows, gridLayout, revealingScroll, rowsPerPage, rowTop, type GridLayout, type RowRange,
} from './gridLayout';
import type { Sort } from './gridPrefs';
import { GridToolbar } from './GridToolbar';
import { PdfThumbnail } from '../pdf/PdfThumbnail';
import type { PdfThumbnails } from '../pdf/pdfThumbnails';
import './browse.css';

export interface GridViewProps {
  listing: FolderListing;
  // The entry the window shows.
  current: number | null;
  annotated: ReadonlySet<string>;
  // The thumbnail address of the entry shown at an index.
  thumbFor: (index: number) => string;
  sort: Sort;
  onSort: (sort: Sort) => void;
  thumb: number;
  onThumb: (size: number) => void;
  showKeys: boolean;
  onOpen: (index: number) => void;
  onClose: () => void;
  // ⌘-click or Ctrl-click: the selected (or shown) entry beside the clicked one.
  onCompare?: (first: number, second: number) => void;
  // Draws the PDFs' thumbnails, which the core does not make.
  pdfThumbs: PdfThumbnails;
}

interface Size {
  width: number;
  height: number;
}

interface CellProps {
  entry: FolderEntry;
  index: number;
  layout: GridLayout;
  src: string;
  selected: boolean;
  current: boolean;
  annotated: boolean;
  locale: string;
  pdfThumbs: PdfThumbnails;
}

const GridCell = memo(function GridCell({ entry, index, layout, src, selected, current, annotated, locale, pdfThumbs }: CellProps) {
  const facts = sizeAndDate(entry, locale);
  const tooltip = facts === '' ? entry.name : `${entry.name}\n${facts}`;
  const column = index % layout.columns;
  const row = Math.floor(index / layout.columns);
  return (
    <div role="option" data-index={index} aria-selected={selected} aria-current={current ? 'true' : undefined}
      className="lv-gridcell" title={tooltip}
      aria-label={annotated ? `${entry.name}${t(', has annotations')}` : entry.name}
      style={{ left: cellLeft(layout, column), top: rowTop(layout, row), width: layout.cellWidth, height: layout.cellHeight }}>
      <div className="lv-gridthumb" style={{ height: layout.cellHeight - 22 }}>
        {isPdfPath(entry.path) ? <PdfThumbnail entry={entry} loader={pdfThumbs} badgeClass="lv-gridbadge" /> : (
          <img src={src} alt="" loading="lazy" decoding="async" draggable={false}
            onError={(e) => e.currentTarget.classList.add('lv-thumb-failed')} />
        )}
        {annotated && <span className="lv-griddot" aria-hidden="true" />}
        {facts !== '' && <span className="lv-gridfacts">{facts}</span>}
      </div>
      <bdi className="lv-gridname">{entry.name}</bdi>
    </div>
  );
});

const measured = (el: HTMLElement | null): Size => ({ width: el?.clientWidth ?? 0, height: el?.clientHeight ?? 0 });

export function GridView(props: GridViewProps) {
  const { listing, current, annotated, thumbFor, sort, thumb } = props;
  const locale = useLanguage();
  const body = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<Size>({ width: 0, height: 0 });
  const [scrollTop, setScrollTop] = useState(0);
  const frame = useRef<number | null>(null);
  const entries = listing.entries;
  const count = entries.length;
  const [selectedPath, setSelectedPath] = useState<string | null>(() => (current === null ? null : entries[current]?.path ?? null));
  const selected = useMemo(() => {
    if (selectedPath === null) return null;
    const found = entries.findIndex((e) => e.path === selectedPath);
    return found < 0 ? null : found;
  }, [entries, selectedPath]);
  const layout = useMemo(() => gridLayout(size.width, thumb, count), [size.width, thumb, count]);
  // What the last draw was laid out for, so that a change of listing or layout knows where it came from.
  const drawn = useRef<{ listing: FolderListing | null; layout: GridLayout | null }>({ listing: null, layout: null });

  useLayoutEffect(() => {
    const el = body.current;
    if (!el) return;
    setSize(measured(el));
    if (typeof ResizeObserver === 'undefined') return;
    const watcher = new ResizeObserver(() => setSize(measured(el)));
    watcher.observe(el);
    return () => watcher.disconnect();
  }, []);

  useLayoutEffect(() => () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
  }, []);

  const scrollTo = (offset: number) => {
    const el = body.current;
    if (!el) return;
    el.scrollTop = offset;
    setScrollTop(el.scrollTop);
  };

  // A new listing shows the window's entry (or, after a re-sort, the same selection) in the middle
  // and takes the keys; a new layout keeps the first entry in view, and the selection if it can.
  const place = useEffectEvent(() => {
    const el = body.current;
    // Nothing is placed before the body has been measured: a layout for no width has one column.
    if (!el || size.width === 0) return;
    const before = drawn.current;
    drawn.current = { listing, layout };
    if (before.listing !== listing) {
      const follow = selected ?? current;
      if (follow !== null && follow < count) {
        setSelectedPath(entries[follow].path);
        scrollTo(centringScroll(layout, follow, el.clientHeight));
      }
      if (before.listing === null) el.focus({ preventScroll: true });
      return;
    }
    const old = before.layout;
    if (old && (old.columns !== layout.columns || old.rowHeight !== layout.rowHeight)) {
      scrollTo(anchoredScroll(old, layout, el.scrollTop, el.clientHeight));
      const reveal = selected === null ? null : revealingScroll(layout, selected, el.scrollTop, el.clientHeight);
      if (reveal !== null) scrollTo(reveal);
    }
  });
  // Only a change of listing or layout moves the view; the selection's own moves reveal it as they happen.
  useLayoutEffect(() => place(), [listing, layout]);

  const select = (index: number) => {
    setSelectedPath(entries[index].path);
    const el = body.current;
    const reveal = el ? revealingScroll(layout, index, el.scrollTop, el.clientHeight) : null;
    if (reveal !== null) scrollTo(reveal);
  };

  // The rows for the new offset are drawn in the same frame, before it is painted: no blank band shows.
  // An offset that draws the same rows keeps the one drawn, so that the grid is not drawn again.
  const onScroll = () => {
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      const el = body.current;
      if (!el) return;
      const next = el.scrollTop;
      const same = (a: RowRange | null, b: RowRange | null) => a?.first === b?.first && a?.last === b?.last;
      flushSync(() => setScrollTop((shown) => (same(drawnRows(layout, shown, size.height), drawnRows(layout, next, size.height)) ? shown : next)));
    });
  };

  const onRootKey = (e: KeyboardEvent) => {
    if (e.key !== 'Escape' || e.defaultPrevented) return;
    e.preventDefault();
    props.onClose();
  };

  const onBodyKey = (e: KeyboardEvent) => {
    if (e.target !== body.current) return;
    const outcome = gridKey(e.key, { meta: e.metaKey, ctrl: e.ctrlKey, alt: e.altKey }, {
      selected, count, columns: layout.columns, pageRows: rowsPerPage(layout, size.height),
    });
    if (outcome === null) return;
    e.preventDefault();
    if (outcome.kind === 'open' && selected !== null) props.onOpen(selected);
    if (outcome.kind === 'select') select(outcome.index);
  };

  const indexAt = (e: MouseEvent) => {
    const cell = (e.target as Element).closest<HTMLElement>('[data-index]');
    return cell ? Number(cell.dataset.index) : null;
  };
  const onClick = (e: MouseEvent) => {
    const index = indexAt(e);
    if (index === null) return;
    const other = selected ?? current;
    if ((e.metaKey || e.ctrlKey) && props.onCompare && other !== null && other !== index) props.onCompare(other, index);
    else select(index);
  };
  const onDoubleClick = (e: MouseEvent) => {
    const index = indexAt(e);
    if (index !== null) props.onOpen(index);
  };

  const rows = drawnRows(layout, scrollTop, size.height);
  const cells = [];
  if (rows) {
    const last = Math.min(count - 1, (rows.last + 1) * layout.columns - 1);
    for (let i = rows.first * layout.columns; i <= last; i++) {
      const entry = entries[i];
      const src = thumbFor(i);
      cells.push(
        <GridCell key={`${listing.listingId}/${src}`} entry={entry} index={i} layout={layout} src={src}
          selected={i === selected} current={i === current} annotated={annotated.has(entry.path)} locale={locale} pdfThumbs={props.pdfThumbs} />,
      );
    }
  }
  return (
    <section className="lv-grid" aria-label={t('Grid view')} onKeyDown={onRootKey}>
      <GridToolbar folder={listing.folder} count={count} sort={sort} thumb={thumb} showKeys={props.showKeys}
        onClose={props.onClose} onSort={props.onSort} onThumb={props.onThumb} />
      <div className="lv-grid-body" ref={body} tabIndex={0} role="listbox" aria-label={listing.folder}
        onScroll={onScroll} onKeyDown={onBodyKey} onClick={onClick} onDoubleClick={onDoubleClick}>
        {count === 0 ? (
          <p className="lv-grid-empty">{t('This folder has no images.')}</p>
        ) : (
          <div className="lv-grid-track" style={{ height: layout.totalHeight }}>{cells}</div>
        )}
      </div>
    </section>
  );
}
