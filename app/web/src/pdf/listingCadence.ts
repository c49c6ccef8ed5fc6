// Relisting the pages costs a folder listing round trip and a filmstrip redraw, so the listing grows in
// steps: after the 4th and the 16th page, then every 32 pages, and once at the end.
export function refreshesListingAfter(index: number, count: number): boolean {
  if (index <= 0) return false;
  if (index === count - 1) return true;
  return index === 3 || index === 15 || (index > 15 && (index - 15) % 32 === 0);
}
