// Reads a document's pages for find in the background once its first page is shown, nearest to the
// shown page first, one page per task: the window stays responsive, and a find after the load finds
// the lines ready instead of reading every page while the user waits.

// Pages `from` outwards: from, from + 1, from - 1, from + 2, … within [0, count).
export function outwards(count: number, from: number): number[] {
  const start = Math.min(Math.max(0, from), count - 1);
  const order: number[] = [];
  for (let distance = 0; order.length < count; distance++) {
    if (start + distance < count) order.push(start + distance);
    if (distance > 0 && start - distance >= 0) order.push(start - distance);
  }
  return order;
}

const nextTask = () => new Promise<void>((done) => setTimeout(done, 0));

// Reads at most `limit` pages (no more than the document keeps), until `stopped` says the document is
// gone; a page that fails is left for a later find to try again.
export async function readAhead(count: number, from: number, limit: number, read: (page: number) => Promise<unknown>, stopped: () => boolean): Promise<void> {
  for (const page of outwards(count, from).slice(0, limit)) {
    if (stopped()) return;
    await read(page).catch(() => undefined);
    await nextTask();
  }
}
