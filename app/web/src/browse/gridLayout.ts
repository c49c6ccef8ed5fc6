// Where the grid's cells sit for a content width, a thumbnail size and a number of entries, which rows
// are drawn for a scroll offset, and where the grid scrolls so that an entry stays in view when the
// layout changes or the selection moves. Pure numbers: the view measures, this decides.

const PADDING = 12;
const GAP = 10;
// The caption under the picture.
const CAPTION = 22;

export interface GridLayout {
  count: number;
  columns: number;
  cellWidth: number;
  cellHeight: number;
  rowHeight: number;
  rows: number;
  totalHeight: number;
}

export interface RowRange {
  first: number;
  last: number;
}

export function gridLayout(width: number, thumb: number, count: number): GridLayout {
  const usable = Math.max(0, width - 2 * PADDING);
  const columns = Math.max(1, Math.floor((usable + GAP) / (thumb + GAP)));
  const fitted = Math.max(1, Math.floor((usable - GAP * (columns - 1)) / columns));
  const cellWidth = fitted || thumb;
  const cellHeight = Math.round(cellWidth * 0.75) + CAPTION;
  const rowHeight = cellHeight + GAP;
  const rows = Math.ceil(count / columns);
  const totalHeight = rows === 0 ? 0 : 2 * PADDING + rows * rowHeight - GAP;
  return { count, columns, cellWidth, cellHeight, rowHeight, rows, totalHeight };
}

export const rowTop = (layout: GridLayout, row: number): number => PADDING + row * layout.rowHeight;

export const cellLeft = (layout: GridLayout, column: number): number => PADDING + column * (layout.cellWidth + GAP);

// The rows in view and one more on each side; none without rows.
export function drawnRows(layout: GridLayout, scrollTop: number, height: number): RowRange | null {
  if (layout.rows === 0) return null;
  const top = Math.max(0, scrollTop) - PADDING;
  const within = (row: number) => Math.min(layout.rows - 1, Math.max(0, row));
  const first = within(Math.floor(top / layout.rowHeight) - 1);
  const last = Math.max(first, within(Math.floor((top + height) / layout.rowHeight) + 1));
  return { first, last };
}

const clampScroll = (layout: GridLayout, offset: number, height: number): number =>
  Math.max(0, Math.min(offset, layout.totalHeight - height));

// After a change of columns or row height the entry that was first in view stays first in view.
export function anchoredScroll(before: GridLayout, after: GridLayout, scrollTop: number, height: number): number {
  const first = Math.max(0, Math.floor((scrollTop - PADDING) / before.rowHeight)) * before.columns;
  return clampScroll(after, Math.floor(first / after.columns) * after.rowHeight, height);
}

// The offset that brings the entry's row into view, or null when it is in view already.
export function revealingScroll(layout: GridLayout, index: number, scrollTop: number, height: number): number | null {
  const top = rowTop(layout, Math.floor(index / layout.columns));
  const bottom = top + layout.cellHeight;
  if (top - GAP < scrollTop) return top - PADDING;
  if (bottom + PADDING > scrollTop + height) return bottom + PADDING - height;
  return null;
}

export function centringScroll(layout: GridLayout, index: number, height: number): number {
  const top = rowTop(layout, Math.floor(index / layout.columns));
  return clampScroll(layout, top + layout.cellHeight / 2 - height / 2, height);
}

// Whole rows that fit the view: how far PageUp and PageDown move.
export const rowsPerPage = (layout: GridLayout, height: number): number =>
  Math.max(1, Math.floor((height - PADDING) / layout.rowHeight));
