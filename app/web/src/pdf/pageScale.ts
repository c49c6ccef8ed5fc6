// Page pictures have a long side of 2400 px; sharper views come from the underlay, so a tiny page is
// not blown up past 4× and a huge one not shrunk below 1.5×, where its text would stop being legible.
export function pageScale(width: number, height: number): number {
  return Math.min(4, Math.max(1.5, 2400 / Math.max(width, height, 1)));
}

// A page far larger than paper (a 200-inch poster) would need gigabytes at 1.5×: its picture is kept
// within this many pixels instead, and the underlay still shows it sharp when zoomed in.
export const MAX_PICTURE_PIXELS = 40_000_000;

export function pictureScale(width: number, height: number): number {
  const area = Math.max(width, 1) * Math.max(height, 1);
  return Math.min(pageScale(width, height), Math.sqrt(MAX_PICTURE_PIXELS / area));
}
