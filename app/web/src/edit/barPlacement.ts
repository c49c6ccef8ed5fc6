// Where the floating bar of the selected pixels goes, in screen pixels: below the selection, else above
// it, else the first of a few places that leaves the selection visible, else the one that hides least.

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

const MARGIN = 8;
const AWAY = 12;
const TOP = 10;
const CLEARANCE = 6;

function overlap(a: Box, b: Box): number {
  const w = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

export function barPlacement(selection: Box, bar: { width: number; height: number }, viewport: { width: number; height: number }): { x: number; y: number } {
  const clampX = (x: number) => Math.max(MARGIN, Math.min(viewport.width - MARGIN - bar.width, x));
  const clampY = (y: number) => Math.max(MARGIN, Math.min(viewport.height - MARGIN - bar.height, y));
  const centredX = clampX(selection.x + selection.width / 2 - bar.width / 2);
  const below = selection.y + selection.height + MARGIN;
  if (below + bar.height <= viewport.height - MARGIN) return { x: centredX, y: below };
  const above = selection.y - MARGIN - bar.height;
  if (above >= MARGIN) return { x: centredX, y: above };
  const middleY = clampY(selection.y + selection.height / 2 - bar.height / 2);
  const candidates = [
    { x: clampX(viewport.width / 2 - bar.width / 2), y: TOP },
    { x: centredX, y: clampY(selection.y - AWAY - bar.height) },
    { x: centredX, y: clampY(selection.y + selection.height + AWAY) },
    { x: clampX(viewport.width / 2 - bar.width / 2), y: clampY(viewport.height - TOP - bar.height) },
    { x: clampX(selection.x - AWAY - bar.width), y: middleY },
    { x: clampX(selection.x + selection.width + AWAY), y: middleY },
  ];
  const grown = { x: selection.x - CLEARANCE, y: selection.y - CLEARANCE, width: selection.width + 2 * CLEARANCE, height: selection.height + 2 * CLEARANCE };
  const hidden = candidates.map((c) => overlap({ ...c, ...bar }, grown));
  const free = hidden.indexOf(0);
  return candidates[free >= 0 ? free : hidden.indexOf(Math.min(...hidden))];
}
