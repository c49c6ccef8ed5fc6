// What a key pressed on the grid's body does: move the selection, open the selected entry, or nothing.
// Escape is not here: it closes the grid from anywhere inside it.

export type GridKeyOutcome = { kind: 'select'; index: number } | { kind: 'open' } | null;

export interface GridKeyScene {
  selected: number | null;
  count: number;
  columns: number;
  // Whole rows in view: how far PageUp and PageDown move.
  pageRows: number;
}

// Keys that start from the end when nothing is selected; the others start from the first entry.
const FROM_THE_END = new Set(['End', 'ArrowUp', 'PageUp']);

// Down stops at the last entry; up stops in the same column of the first row; a move that cannot go
// a whole row from the first or last row stays put.
function byRows(selected: number, rows: number, scene: GridKeyScene): number {
  const { count, columns } = scene;
  const row = Math.floor(selected / columns);
  const lastRow = Math.floor((count - 1) / columns);
  if (rows < 0) return row === 0 ? selected : Math.max(selected % columns, selected + rows * columns);
  return row === lastRow ? selected : Math.min(count - 1, selected + rows * columns);
}

export function gridKey(key: string, modifiers: { meta: boolean; ctrl: boolean; alt: boolean }, scene: GridKeyScene): GridKeyOutcome {
  if (modifiers.meta || modifiers.ctrl || modifiers.alt || scene.count === 0) return null;
  const { selected, count, pageRows } = scene;
  const moves: Record<string, (from: number) => number> = {
    ArrowLeft: (from) => Math.max(0, from - 1),
    ArrowRight: (from) => Math.min(count - 1, from + 1),
    ArrowUp: (from) => byRows(from, -1, scene),
    ArrowDown: (from) => byRows(from, 1, scene),
    PageUp: (from) => byRows(from, -pageRows, scene),
    PageDown: (from) => byRows(from, pageRows, scene),
    Home: () => 0,
    End: () => count - 1,
  };
  const opens = key === 'Enter' || key === ' ';
  const move = moves[key];
  if (!move && !opens) return null;
  if (selected === null) return { kind: 'select', index: FROM_THE_END.has(key) ? count - 1 : 0 };
  if (opens) return { kind: 'open' };
  return { kind: 'select', index: move(Math.min(selected, count - 1)) };
}
