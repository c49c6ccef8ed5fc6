// When the compare view copies one pane's view to the other: only real views, and only when the two
// do not already show the same place (which also ends the echo of a copy).

import type { PortableView } from './viewMath';

const TOLERANCE = 1e-6;

export function isValidView(view: PortableView): boolean {
  return view.zoom > 0 && [view.zoom, view.fx, view.fy].every(Number.isFinite);
}

export function viewsAgree(a: PortableView, b: PortableView): boolean {
  return Math.abs(a.zoom - b.zoom) <= TOLERANCE * Math.max(1, a.zoom) && Math.abs(a.fx - b.fx) <= TOLERANCE &&
    Math.abs(a.fy - b.fy) <= TOLERANCE;
}
