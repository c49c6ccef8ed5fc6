// Keyboard moves inside the palette's menus and popovers.

// The item the focus moves to from `index` among `count` items laid out in `columns` columns (1 for a
// list): right and left by one, down and up by a row, wrapping at the ends; Home and End to the ends.
export function nextFocus(index: number, count: number, key: string, columns = 1): number | null {
  if (count === 0) return null;
  const wrap = (i: number) => ((i % count) + count) % count;
  switch (key) {
    case 'ArrowRight': return wrap(index + 1);
    case 'ArrowLeft': return wrap(index - 1);
    case 'ArrowDown': return wrap(index + columns);
    case 'ArrowUp': return wrap(index - columns);
    case 'Home': return 0;
    case 'End': return count - 1;
    default: return null;
  }
}
