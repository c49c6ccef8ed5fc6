// Which filmstrip cells are drawn and where the strip scrolls to: cells 96 px wide on a 102 px pitch,
// only those in view plus four on each side.

export const CELL_WIDTH = 96;
export const CELL_PITCH = 102;
const SPARE_CELLS = 4;
// Before the strip has been measured it draws as if it showed the first twenty cells.
const FIRST_DRAW_LAST = 20;

export interface CellRange {
  first: number;
  last: number;
}

export function firstDrawRange(count: number): CellRange {
  return { first: 0, last: Math.min(count - 1, FIRST_DRAW_LAST) };
}

export function drawnRange(scrollLeft: number, width: number, count: number): CellRange {
  return {
    first: Math.max(0, Math.floor(scrollLeft / CELL_PITCH) - SPARE_CELLS),
    last: Math.min(count - 1, Math.ceil((scrollLeft + width) / CELL_PITCH) + SPARE_CELLS),
  };
}

// Where the strip scrolls so that the shown entry sits in the middle; null when it is already in view.
export function centringScroll(index: number, scrollLeft: number, width: number): number | null {
  const left = index * CELL_PITCH;
  if (left >= scrollLeft && left + CELL_WIDTH <= scrollLeft + width) return null;
  return index * CELL_PITCH - width / 2 + CELL_WIDTH / 2;
}
