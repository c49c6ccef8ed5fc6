// Where the bar of a page-text selection floats: just after the selection's end, kept inside the
// stage. The bar is narrower when it has no link button.

export interface ScreenRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export function selectionBarPlace(end: ScreenRect, host: ScreenRect, canLink: boolean): { left: number; top: number } {
  const width = host.right - host.left;
  const height = host.bottom - host.top;
  const barWidth = canLink ? 300 : 190;
  return {
    left: Math.min(Math.max(8, end.right - host.left + 6), Math.max(8, width - barWidth)),
    top: Math.min(Math.max(8, end.bottom - host.top + 6), Math.max(8, height - 36)),
  };
}
